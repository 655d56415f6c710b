// A type without fields or behaviour: it stands in the data only as a marker.
public class EmptyMarker
{
}
