#pragma once

#include <QString>
#include <QUrl>

class QWidget;

namespace kestrova::ui {

/// `text` as an address the browser may be asked to open: http or https with a host. Anything
/// else (a local file, another scheme, no scheme) gives an invalid address: addresses come from
/// the exchange's feed, and another scheme could make the desktop run or open something local.
QUrl webAddress(const QString& text);

/// Opens `text` in the desktop's browser; false when it is no web address (nothing happens then)
/// or the desktop could not open it. In that last case a message says so and offers to copy the
/// address.
bool openWebAddress(QWidget* parent, const QString& text);

/// Puts `text` on the clipboard.
void copyToClipboard(const QString& text);

} // namespace kestrova::ui
