/*
 * Tracks nested GUI clip rectangles and turns the top one into mouse coordinates, a projection and
 * a texture mask. A pass runs from Begin through balanced Push and Pop calls to End. Begin, Push,
 * Pop and a successful SetMatrix funnel into Apply, which derives the event's values again from
 * the saved absolute mouse position, so nested changes never build on an already converted one.
 * For repaints Apply goes on to LoadDrawingMatrices, which hands the visible rectangle to
 * SetGUIClipRect. The mask works only once InitializeGUIClipTexture has bound the texture that
 * this matrix addresses.
 */
#include "Runtime/GUI/GUIClip.h"

#include "External/glimmer/Library/GlimmerLibrary.h"
#include "External/glimmer/Library/PropertySheet.h"
#include "External/glimmer/Library/TexEnv.h"
#include "Runtime/Camera/CameraUtil.h"
#include "Runtime/GfxDevice/BuiltinShaderParams.h"
#include "Runtime/GfxDevice/FastPropertyName.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Graphics/BuiltinTextures.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Input/InputEvent.h"
#include "Runtime/Misc/ScreenManager.h"
#include "Runtime/Utilities/LogAssert.h"

#include <cmath>
#include <limits>
#include <string>

namespace
{
GUIClip* gGUIClip = nullptr;
Rectf gGUIClipRect;
Texture2D* gGUIClipTexture = nullptr;

// The root entry covers far more than any screen; its scroll makes local
// coordinates equal to absolute ones.
constexpr float kRootExtent = 10000.0F;
// The clip texture: 16 texels a side, the rectangle mapped onto the inner 14.
constexpr int kClipTextureSize = 16;
// These two are 14/16 and 1/16, so they hold only for a 16-texel texture with a one-texel ring and
// must change together with kClipTextureSize.
constexpr float kClipTextureInner = 0.875F;
constexpr float kClipTextureBorder = 0.0625F;
// Texture settings: point filtering, clamped coordinates.
constexpr int kPointFilter = 0;
constexpr int kClampWrap = 1;

// Takes the point at z = 0, divides by w and drops the resulting z, so a GUI matrix with
// perspective works too.
Vector2f TransformPoint(const Matrix4x4f& matrix, const Vector2f& point)
{
    Vector3f out;
    matrix.PerspectiveMultiplyPoint3(Vector3f(point.x, point.y, 0.0F), out);
    return Vector2f(out.x, out.y);
}

// Scale 0.875 / extent; +infinity for an empty or negative extent.
float ClipTextureScale(float extent)
{
    return extent > 0.0F ? kClipTextureInner / extent : std::numeric_limits<float>::infinity();
}

void FillClipTexture(Texture2D*, UInt8* pixel, int x, int y, int width, int height)
{
    // The zero ring together with clamped wrapping makes every coordinate outside the rectangle
    // read 0, however far out it lies.
    const bool ring = x == 0 || y == 0 || x == width - 1 || y == height - 1;
    *pixel = ring ? 0 : 255;
}

void LogUnbalanced(const char* text, int type)
{
    // Adds the closing parenthesis, since the callers' texts end in an open "(type:".
    ErrorString(std::string(text) + std::to_string(type) + ")");
}
} // namespace

GUIClip::GUIClip() = default;

// Absolute position of the top entry's local (0, 0). The stack must not be empty; callers test
// that first.
Vector2f GUIClip::TopOrigin() const
{
    const GUIClipEntry& top = m_GUIClips.back();
    return Vector2f(top.clipRect.x + top.scrollOffset.x, top.clipRect.y + top.scrollOffset.y);
}

Vector2f GUIClip::Clip(const Vector2f& absolute) const
{
    if (m_GUIClips.empty())
        return Vector2f();
    const Vector2f point = TransformPoint(m_InverseMatrix, absolute);
    const Vector2f origin = TopOrigin();
    return Vector2f(point.x - origin.x, point.y - origin.y);
}

Vector2f GUIClip::Unclip(const Vector2f& local) const
{
    if (m_GUIClips.empty())
        return Vector2f();
    const Vector2f point = TransformPoint(m_Matrix, local);
    const Vector2f origin = TopOrigin();
    return Vector2f(point.x + origin.x, point.y + origin.y);
}

Rectf GUIClip::Unclip(const Rectf& local) const
{
    if (m_GUIClips.empty())
        return Rectf();
    const Vector2f origin = TopOrigin();
    return Rectf(local.x + origin.x, local.y + origin.y, local.width, local.height);
}

void GUIClip::Begin(InputEvent& event, int type)
{
    // Both positions must be taken before Apply below overwrites the event's mouse position and
    // delta with local values.
    m_AbsoluteMousePosition = event.mousePosition;
    m_AbsoluteLastMousePosition =
        Vector2f(event.mousePosition.x - event.delta.x, event.mousePosition.y - event.delta.y);
    m_GUIClips.clear();
    m_Matrix.SetIdentity();
    m_InverseMatrix.SetIdentity();
    GUIClipEntry root;
    // Spans -10000 to 30000 on both axes; with a scroll of 10000 the local origin is -10000 +
    // 10000 = 0. The root's totalScrollOffset is left alone, so totals count only pushed entries.
    root.clipRect = Rectf(-kRootExtent, -kRootExtent, 4.0F * kRootExtent, 4.0F * kRootExtent);
    root.scrollOffset = Vector2f(kRootExtent, kRootExtent);
    m_GUIClips.push_back(root);
    Apply(event, type);
}

void GUIClip::Push(InputEvent& event, int type, const Rectf& screenRect, const Vector2f& scrollOffset,
                   const Vector2f& renderOffset, bool resetOffset)
{
    if (m_GUIClips.empty())
    {
        ErrorString("GUIClip pushing empty stack not allowed.");
        return;
    }
    const GUIClipEntry& top = m_GUIClips.back();
    Vector2f scroll = scrollOffset;
    float x = screenRect.x + top.clipRect.x + top.scrollOffset.x;
    float y = screenRect.y + top.clipRect.y + top.scrollOffset.y;
    // The far edges are taken before x and y are cut, so cutting the near side shrinks the
    // rectangle instead of shifting it.
    float xMax = x + screenRect.width;
    float yMax = y + screenRect.height;
    // Example: the parent starts at 100 without scroll, and a rectangle is pushed at -30 with
    // width 100. It spans 70 to 170, x is cut to 100 and scroll.x becomes -30. The width left is
    // 70, and the local origin is still 100 - 30 = 70.
    if (x < top.clipRect.x)
    {
        scroll.x += x - top.clipRect.x;
        x = top.clipRect.x;
    }
    if (y < top.clipRect.y)
    {
        scroll.y += y - top.clipRect.y;
        y = top.clipRect.y;
    }
    // The outer max keeps the size from going negative: a rectangle wholly past the parent's far
    // edge ends up with width 0, not an inverted one.
    xMax = std::max(std::min(xMax, top.clipRect.GetXMax()), x);
    yMax = std::max(std::min(yMax, top.clipRect.GetYMax()), y);

    GUIClipEntry entry;
    entry.clipRect = Rectf(x, y, xMax - x, yMax - y);
    entry.scrollOffset = scroll;
    // Uses the adjusted scroll, so the part cut off at the near edges is included in the total.
    entry.totalScrollOffset = Vector2f(top.totalScrollOffset.x + scroll.x, top.totalScrollOffset.y + scroll.y);
    // With resetOffset, drawing is measured from this entry's own local origin plus the given
    // offset; otherwise it stays relative to whatever the parent draws into.
    entry.renderOffset =
        resetOffset ? Vector2f(x + scroll.x + renderOffset.x, y + scroll.y + renderOffset.y) : top.renderOffset;
    // May reallocate the vector and leave top dangling, so everything needed from the parent is
    // read before this.
    m_GUIClips.push_back(entry);
    Apply(event, type);
}

void GUIClip::Pop(InputEvent& event, int type)
{
    if (m_GUIClips.size() <= 1)
    {
        ErrorString("Invalid GUIClip stack popping");
        return;
    }
    m_GUIClips.pop_back();
    Apply(event, type);
}

void GUIClip::SetMatrix(InputEvent& event, int type, const Matrix4x4f& matrix)
{
    // Inverted into a local first, so a rejected matrix leaves both members as a matching pair.
    Matrix4x4f inverse;
    if (!InvertMatrix4x4Full(matrix, inverse))
    {
        ErrorString("Ignoring invalid matrix assinged to GUI.matrix - the matrix needs to be invertible. Did you "
                    "scale by 0 on Z-axis?");
        return;
    }
    m_Matrix = matrix;
    m_InverseMatrix = inverse;
    if (!m_GUIClips.empty())
        Apply(event, type);
}

void GUIClip::End(int type)
{
    // Exactly the root should remain here. In the two logged cases the stack is left as it is, and
    // the next Begin clears it.
    const size_t count = m_GUIClips.size();
    if (count == 1)
        m_GUIClips.pop_back();
    else if (type == InputEvent::kIgnore || type == InputEvent::kUsed)
    {
        if (count > 0)
            m_GUIClips.pop_back();
    }
    else if (count > 1)
        LogUnbalanced(
            "GUI Error: You are pushing more GUIClips than you are popping. Make sure they are balanced (type:", type);
    else
        LogUnbalanced(
            "GUI Error: You are popping more GUIClips than you are pushing. Make sure they are balanced (type:", type);
}

void GUIClip::EndThroughException()
{
    m_GUIClips.clear();
}

void GUIClip::Apply(InputEvent& event, int type)
{
    if (m_GUIClips.empty())
        return;
    const GUIClipEntry& top = m_GUIClips.back();
    // The mouse before the GUI matrix, once for both uses.
    const Vector2f mouse = TransformPoint(m_InverseMatrix, m_AbsoluteMousePosition);
    const Vector2f origin = TopOrigin();
    event.mousePosition = Vector2f(mouse.x - origin.x, mouse.y - origin.y);
    // The far edges are exclusive, so two rectangles sharing an edge never both contain the mouse,
    // and an empty one never does.
    m_Enabled = top.clipRect.x <= mouse.x && mouse.x < top.clipRect.GetXMax() && top.clipRect.y <= mouse.y &&
                mouse.y < top.clipRect.GetYMax();
    // A scroll-wheel event keeps the delta it arrived with. For other types the delta is the
    // difference of two converted positions, so translations cancel and scale counts: 10 pixels of
    // movement under a GUI scale of 2 give 5.
    if (type != InputEvent::kScrollWheel)
    {
        const Vector2f last = Clip(m_AbsoluteLastMousePosition);
        event.delta = Vector2f(event.mousePosition.x - last.x, event.mousePosition.y - last.y);
    }
    m_VisibleRect = Rectf(-top.scrollOffset.x, -top.scrollOffset.y, top.clipRect.width, top.clipRect.height);
    if (type == InputEvent::kRepaint)
        LoadDrawingMatrices();
}

void GUIClip::LoadDrawingMatrices()
{
    GfxDevice* device = GetGfxDevicePtr();
    const ScreenManager* screen = GetScreenManagerPtr();
    if (device == nullptr || screen == nullptr)
        return;
    const GUIClipEntry& top = m_GUIClips.back();
    const float screenWidth = float(screen->GetWidth());
    const float screenHeight = float(screen->GetHeight());

    // The top rectangle in whole pixels, in render coordinates.
    const float x = std::floor(top.clipRect.x - top.renderOffset.x + 0.5F);
    const float y = std::floor(top.clipRect.y - top.renderOffset.y + 0.5F);
    // Adding 0.5 and flooring rounds halves upward, for negative values too: 10.5 becomes 11 and
    // -10.5 becomes -10.
    const float width = std::floor(std::max(top.clipRect.width, 0.0F) + 0.5F);
    const float height = std::floor(std::max(top.clipRect.height, 0.0F) + 0.5F);
    const Vector3f scale(width / screenWidth, height / screenHeight, 1.0F);
    const Vector2f position = TransformPoint(m_Matrix, Vector2f(x, y));
    Matrix4x4f placement;
    placement.SetScale(scale);
    placement.SetPosition(Vector3f(position.x * scale.x, position.y * scale.y, 0.0F));

    // The viewport stays the whole screen; the clip rectangle limits drawing only through the
    // texture mask set next.
    device->SetViewport(0, 0, int(screenWidth), int(screenHeight));
    SetGUIClipRect(m_VisibleRect);

    Vector2f origin = TransformPoint(m_Matrix, Vector2f(-top.scrollOffset.x, -top.scrollOffset.y));
    origin.x *= scale.x;
    origin.y *= scale.y;
    const float orthoWidth = std::floor(top.clipRect.width + 0.5F);
    const float orthoHeight = std::floor(top.clipRect.height + 0.5F);
    Matrix4x4f ortho;
    // Bottom and top are passed swapped so that y grows downward.
    ortho.SetOrtho(origin.x, origin.x + orthoWidth, origin.y + orthoHeight, origin.y, -1.0F, 100.0F);
    // Applied right to left: GUI matrix, placement, ortho. Example with an identity GUI matrix, no
    // scroll or render offset, an 800-pixel screen and a clip at x = 100, width 200: scale.x is
    // 0.25 and the shift 25, so local 0 becomes 25. In an ortho range of 0 to 200 that is one
    // eighth of the screen, pixel 100.
    Matrix4x4f projection = ortho * placement * m_Matrix;
    ApplyHalfTexelOffset(*device, true, projection);
    device->SetProjectionMatrix(projection.GetPtr(), true);
    // Relies on a default-constructed Matrix4x4f being the identity. The GUI matrix sits in the
    // projection rather than here, so eye-space positions stay in the local coordinates the clip
    // rectangle uses.
    Matrix4x4f identity;
    device->SetViewMatrix(identity.GetPtr());
}

GUIClip& GetGUIClip()
{
    // Valid only between CreateGUIClipStack and DeleteGUIClipStack; code that may run outside that
    // span must use GetGUIClipPtr and test for null.
    return *gGUIClip;
}

GUIClip* GetGUIClipPtr()
{
    return gGUIClip;
}

void CreateGUIClipStack()
{
    if (gGUIClip == nullptr)
        gGUIClip = new GUIClip();
}

void DeleteGUIClipStack()
{
    delete gGUIClip;
    // Cleared so that GetGUIClipPtr reports the end and a later CreateGUIClipStack makes a fresh
    // stack.
    gGUIClip = nullptr;
}

void SetGUIClipRect(const Rectf& rect)
{
    // Stored before the early return below, so GetGUIClipRect is current even when no matrix can
    // be written.
    gGUIClipRect = rect;
    Matrix4x4f matrix;
    matrix[0] = ClipTextureScale(rect.width);
    matrix[5] = ClipTextureScale(rect.height);
    matrix[10] = 0.0F;
    // Example: x = 100 and width 200 give scale 0.004375 and offset 0.0625 - 0.4375 = -0.375, so
    // 100 maps to 0.0625 and 300 to 0.9375.
    matrix[12] = kClipTextureBorder - rect.x * matrix[0];
    matrix[13] = kClipTextureBorder - rect.y * matrix[5];
    matrix[14] = 1.0F;
    // The index is looked up by name and then kept for later calls; 0 counts as a valid index,
    // hence the negative start value.
    static int matrixIndex = -1;
    if (matrixIndex < 0 && !IsBuiltinOtherMatrixParamName("_GUIClipTextureMatrix", &matrixIndex))
        return;
    if (GfxDevice* device = GetGfxDevicePtr())
        device->GetBuiltinParamValues().matrices[matrixIndex] = matrix;
}

const Rectf& GetGUIClipRect()
{
    return gGUIClipRect;
}

void InitializeGUIClipTexture()
{
    Glimmer::PropertySheet* global = Glimmer::GetGlobalProperties();
    if (gGUIClipTexture != nullptr)
    {
        // Made already; bound again only when the global sheet was remade
        // since (a restarted shader library).
        if (global == nullptr || global->FindTexEnv(FastPropertyName("_GUIClipTexture")) != nullptr)
            return;
    }
    else
    {
        gGUIClipTexture =
            CreateBuiltinTexture2D(kClipTextureSize, kClipTextureSize, kTexFormatAlpha8, &FillClipTexture, false);
        // The pointer stays null after a failed creation, so the next call tries again.
        if (gGUIClipTexture == nullptr)
            return;
        gGUIClipTexture->SetFilterMode(kPointFilter);
        gGUIClipTexture->SetWrapMode(kClampWrap);
    }
    // The texture is kept even without a global sheet; a later call finds it unbound there and
    // continues with the binding below.
    if (global == nullptr)
        return;
    Glimmer::TexEnv* environment = global->SetTexture(FastPropertyName("_GUIClipTexture"), gGUIClipTexture);
    // The texture matrix is read from the named built-in matrix; the GUI
    // shaders sample at coordinates generated from the eye-space position,
    // which is the GUI position under the clip stack's view.
    if (environment != nullptr)
    {
        environment->SetMatrixName(FastPropertyName("_GUIClipTextureMatrix").index);
        environment->SetTexGen(Glimmer::kTexGenEyeLinear);
    }
}

Texture2D* GetGUIClipTexture()
{
    return gGUIClipTexture;
}
