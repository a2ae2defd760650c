#pragma once

class QLabel;

namespace platform {

// Lets the label wrap over many lines and sets its height to that of its text
// (word-wrapped within its current width, at most 1000 points); x, y and width stay.
void reSizeMake(QLabel *label);

} // namespace platform
