// The window resizer: keeps a resizable window's controls laid out as the user resizes it,
// and gives the window the least size the user may drag it to.
//
// The layout is a function of the structure and the window's size alone (layOutControls), so
// the same size always gives the same places on every host, and the places live in the window
// model (ControlState::at), where each host reads them. A control keeps to the area that holds
// it: a tab sheet or option group it belongs to, else the smallest frame box around it, else the
// window. Within that area, a control that shows many lines or records (a list, a text box, a
// sheet, a picture, a tall frame) scales with the area; the others keep their size and keep
// their place in proportion, measured from their start when it lies in the left or top third,
// else from their end when it lies in the right or bottom third, else from their middle, and
// controls that touch one another (a row of buttons, a prompt beside its entry) move as one.
// While the window is no smaller than designed, no two controls that were apart come to
// overlap.
//
// Thread: the program thread of the window, like the window itself.
#pragma once

#include <vector>

#include "runtime/window/structure.h"
#include "runtime/window/window.h"

namespace fw {

// How controls follow the window's size.
enum class ResizeStrategy {
  // Every control scales across; down the window only the controls that show many lines scale,
  // and one-line controls keep their height. A window that may be made smaller than designed
  // uses it, since its controls narrow with it.
  kScale = 1,
  // Only the controls that show many lines or records scale; the rest keep their size and
  // spread with the window.
  kSpread = 2,
};

struct ResizeSettings {
  ResizeStrategy strategy = ResizeStrategy::kSpread;
  // The least size the user may give the window, in dialog units; 0 takes the designed size.
  int minimumWidth = 0;
  int minimumHeight = 0;
};

// Where each control of the structure stands, in structure order, when the window is `width`
// by `height` dialog units. Controls on a toolbar and controls placed beyond the designed edges
// (kept out of sight) stay where they were designed.
std::vector<rt::window::Rect> layOutControls(const rt::window::WindowStructure& structure,
                                             int width, int height, ResizeStrategy strategy);

class WindowResizer {
 public:
  // Attached to a window whose structure lets the user resize it: the window gets its least
  // size. Nothing happens for any other window, nor for the frame.
  void attach(rt::window::Window& window, const ResizeSettings& settings);
  bool attached() const { return window_ != nullptr; }
  // Places every control for the window's size now. A minimised window keeps its layout.
  void layOut();

 private:
  rt::window::Window* window_ = nullptr;
  ResizeSettings settings_;
};

}  // namespace fw
