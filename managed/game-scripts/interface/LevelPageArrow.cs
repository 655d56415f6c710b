using OrvexEngine;

// A page arrow of the level select: hidden when the page it would show starts
// below 0 or at or past the last level; a press while shown scrolls the grid
// by step.
public class LevelPageArrow : MonoBehaviour
{
    public LevelGrid grid;
    public Component arrowRendererHolder;
    public int step = 10;

    Renderer ArrowRenderer() { return arrowRendererHolder ? arrowRendererHolder.renderer : null; }

    void Update()
    {
        Renderer arrow = ArrowRenderer();
        if (!grid || !arrow)
            return;
        int next = grid.pageOffset + step;
        arrow.enabled = !(next < 0 || next >= GameState.levels.Count - 1);
    }

    public void Press()
    {
        Renderer arrow = ArrowRenderer();
        if (grid && arrow && arrow.enabled)
            grid.Scroll(step);
    }

    void OnPressClick() { Press(); }
}
