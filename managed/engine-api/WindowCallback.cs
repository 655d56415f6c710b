namespace OrvexEngine
{
// Draws the contents of the window with the ID.
public delegate void WindowCallback(int id);
}
