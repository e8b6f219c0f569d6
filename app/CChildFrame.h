#pragma once
// The document window of the statistics window: an MDI child with the document's title, opened
// maximised, with nothing of its own beyond the frame.

#include "views/MdiChildFrame.h"

namespace tovik::app {

class CChildFrame : public views::MdiChildFrame {
public:
    using MdiChildFrame::MdiChildFrame;
};

}  // namespace tovik::app
