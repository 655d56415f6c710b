#pragma once

#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Rect.h"
#include "Runtime/Math/Vector2.h"

#include <vector>

struct InputEvent;
class Texture2D;

// One element of the GUI clip stack. Rectangles are absolute GUI
// coordinates (pixels from the top left of the screen, y down, before the GUI
// matrix); an entry's local coordinates have their origin at its clipRect
// position plus its scrollOffset.
struct GUIClipEntry
{
    // The visible area, already cut to the parent's.
    Rectf clipRect;
    Vector2f scrollOffset;
    // The parent's total plus this entry's scrollOffset.
    Vector2f totalScrollOffset;
    // Subtracted from absolute coordinates when drawing.
    Vector2f renderOffset;
};

// The immediate-mode GUI's stack of clip rectangles (groups, scroll views,
// windows) and the GUI matrix. Every change rewrites the current event's
// mouse position and delta into the new local coordinates, and during a
// repaint (type 7) loads the projection that maps local coordinates to screen
// pixels and the clip-texture matrix that masks everything outside the top
// rectangle: the GUI shaders clip by sampling the clip texture instead of
// using the scissor test. One per process (GetGUIClip), main thread only.
class GUIClip
{
public:
    // An empty stack and the identity matrix.
    GUIClip();

    // Starts a GUI pass: remembers the event's absolute mouse position,
    // empties the stack, resets the matrix and pushes the root entry, which
    // leaves local coordinates equal to absolute ones.
    void Begin(InputEvent& event, int type);
    // Ends a pass; an unbalanced stack is logged (and for types 11 and 12
    // the top is dropped silently).
    void End(int type);
    // A pass ended by an exception: empties the stack silently.
    void EndThroughException();
    // Pushes screenRect (in the top entry's local coordinates), cut to the
    // top entry; the cut-off part moves into the scroll offset so that the
    // local origin stays where it was asked to be.
    void Push(InputEvent& event, int type, const Rectf& screenRect, const Vector2f& scrollOffset,
              const Vector2f& renderOffset, bool resetOffset);
    // Removes the top entry; the root stays (logged).
    void Pop(InputEvent& event, int type);
    const Matrix4x4f& GetMatrix() const { return m_Matrix; }
    // A matrix without inverse is logged and ignored.
    void SetMatrix(InputEvent& event, int type, const Matrix4x4f& matrix);

    // Absolute point to the top entry's local coordinates, and back; (0, 0)
    // on an empty stack.
    Vector2f Clip(const Vector2f& absolute) const;
    Vector2f Unclip(const Vector2f& local) const;
    // A local rectangle moved to absolute coordinates (the matrix is not
    // applied); all zeros on an empty stack.
    Rectf Unclip(const Rectf& local) const;

    Vector2f GetAbsoluteMousePosition() const { return m_AbsoluteMousePosition; }
    // The top entry's visible area in its local coordinates.
    const Rectf& GetVisibleRect() const { return m_VisibleRect; }
    // Whether the absolute mouse position lies inside the top entry.
    bool GetEnabled() const { return m_Enabled; }
    const std::vector<GUIClipEntry>& GetEntries() const { return m_GUIClips; }

private:
    // Rewrites the mouse values for the top entry and, for a repaint, loads
    // the viewport, the clip rectangle and the projection.
    void Apply(InputEvent& event, int type);
    void LoadDrawingMatrices();
    Vector2f TopOrigin() const;

    std::vector<GUIClipEntry> m_GUIClips;
    Matrix4x4f m_Matrix;
    Matrix4x4f m_InverseMatrix;
    Vector2f m_AbsoluteMousePosition;
    Vector2f m_AbsoluteLastMousePosition;
    Rectf m_VisibleRect;
    bool m_Enabled = false;
};

// The process's clip state; GetGUIClipPtr is null outside its life.
GUIClip& GetGUIClip();
GUIClip* GetGUIClipPtr();
// Made with the GUI manager at engine start-up; deleted at engine clean-up.
void CreateGUIClipStack();
void DeleteGUIClipStack();

// The current GUI clip rectangle (local coordinates; all zeros at start) and
// the clip-texture matrix made from it, stored as the device's built-in
// "_GUIClipTextureMatrix": the rectangle maps onto texture coordinates
// 1/16 .. 15/16, the clip texture's inner texels; a width or height of 0 or
// less makes that scale +infinity.
void SetGUIClipRect(const Rectf& rect);
const Rectf& GetGUIClipRect();
// Once per process: the 16 × 16 one-byte clip texture (ring 0, inside 255,
// point filtering, clamped), set on the global property sheet as
// "_GUIClipTexture" with its texture matrix read from
// "_GUIClipTextureMatrix". Null until made.
void InitializeGUIClipTexture();
Texture2D* GetGUIClipTexture();
