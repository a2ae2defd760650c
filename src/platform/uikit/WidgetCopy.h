#pragma once

class QWidget;

namespace platform {

// Copies of widgets loaded from an interface file, for screens that need many
// alike (a row per result): the file is read and parsed once, and each copy is
// made from the loaded widgets without going back to it.
//
// The look is copied as it is after the source's style sheet has been applied
// (its palette and font), so copies carry no style sheet of their own.

// Copies the look of a widget onto another of the same class: name, geometry,
// font, palette, background filling, visibility, the dynamic properties
// (actions and tags), and the texts and images of labels, buttons and image views.
void copyWidgetLook(const QWidget *source, QWidget *target);

// Makes under target a copy of every child widget of source, the same classes
// in the same order, each with its look and its own children.
void copyChildWidgets(const QWidget *source, QWidget *target);

} // namespace platform
