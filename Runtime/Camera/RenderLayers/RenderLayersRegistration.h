#pragma once

// Registers the GUI layer and the GUI elements (base first) and fills the
// text mesh cache's player-loop and engine slots.
void RegisterRenderLayersClasses();
