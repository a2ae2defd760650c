#pragma once

#include <QString>

class QLabel;
class QWidget;

namespace platform {

// Every label of the client is made here or by the interface loader: its text
// is drawn as the characters it holds, never read as markup, since most texts
// come from a server, a file or the user. A label of our own that needs rich
// text says so itself (setTextFormat(Qt::RichText)).
QLabel *newLabel(QWidget *parent = nullptr, const QString &text = QString());
void makePlainLabel(QLabel *label);

// Lets the label wrap over many lines and sets its height to that of its text
// (word-wrapped within its current width, at most 1000 points); x, y and width stay.
void reSizeMake(QLabel *label);

} // namespace platform
