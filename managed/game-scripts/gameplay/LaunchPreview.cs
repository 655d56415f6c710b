// A source of the aim line's preview: what would be thrown, how fast, and
// whether a throw is being aimed at all. The launcher answers it; an
// AimPreviewOverride answers it in the launcher's stead while it holds the
// aim line.
public interface LaunchPreview
{
    LaunchPreviewInfo GetPreview();
}
