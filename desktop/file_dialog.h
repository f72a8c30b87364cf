// The host's file dialog and the pictures read from files the user chose (an exercise's
// photo). GUI thread only, but readPhoto, which any thread may call.
#pragma once

#include <QFileDialog>
#include <QImage>
#include <QLabel>
#include <QSize>
#include <QString>

#include "runtime/host.h"

namespace desktop {

// A file dialog as the request asks: its title, its filters (each also matching the lower case
// of its patterns), opening in the request's folder. Qt's own dialog, so that it looks the same
// everywhere and never touches the program's working folder.
QFileDialog* makeFileDialog(const rt::FileDialogRequest& request, QWidget* parent);

// The most a picture read from a file may take once decoded, in bytes.
inline constexpr qint64 kPhotoByteLimit = 64ll * 1024 * 1024;

// The picture in the file at `path`, scaled to fit `box` (keeping its proportions) as it is
// decoded. Null when the file is missing, is not a regular file (a pipe or a device, whose
// reading might never end), is not a picture, is damaged, or would decode larger than
// kPhotoByteLimit: the control then shows nothing.
QImage readPhoto(const QString& path, QSize box);

// Shows in `label` the picture of the file at `path`, fitted to `box`, once a thread of its own
// has read it, so that a slow or large file never holds up the windows: nothing shows until
// then, and nothing when it cannot be read. Only the label's latest request shows; a label
// destroyed meanwhile is left alone.
void showPhoto(QLabel* label, const QString& path, QSize box);

}  // namespace desktop
