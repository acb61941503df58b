/*
 * Builds the new-version dialog on HeaderDialog's frame: a read-only notes memo and, below it, a
 * captioned read-only field styled as a link. showNotice() refills the header, the memo and the
 * field. The event filter on the field turns a double click or Ctrl+Enter into openDownload(),
 * which hands the address to the desktop only when it is an http or https address with a host.
 */
#include "ui/version/uNewVersion.h"

#include <QDesktopServices>
#include <QEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>
#include <QUrl>

namespace kestrova::ui {

namespace {

const QString kCaption = QStringLiteral("Доступна новая версия программы");
const QString kDownload = QStringLiteral("Скачать:");
const QString kDownloadHint = QStringLiteral("Двойной щелчок или Ctrl+Enter открывает адрес в браузере");

} // namespace

TfNewVersion::TfNewVersion(const settings::VersionNotice& notice, QWidget* parent)
    : HeaderDialog(kCaption, parent)
{
    Memo1 = new QPlainTextEdit(Panel1);
    // This leaves an 11 px margin on each side of the panel.
    Memo1->setGeometry(11, 5, Panel1->width() - 22, 118);
    Memo1->setReadOnly(true);
    Memo1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);

    cxLabel5 = panelLabel(kDownload, 11, 130, true);

    cxHyperLinkEdit1 = new QLineEdit(Panel1);
    cxHyperLinkEdit1->setGeometry(73, 129, 309, cxHyperLinkEdit1->sizeHint().height());
    cxHyperLinkEdit1->setReadOnly(true);
    cxHyperLinkEdit1->setToolTip(kDownloadHint);
    QFont linkFont = cxHyperLinkEdit1->font();
    linkFont.setUnderline(true);
    cxHyperLinkEdit1->setFont(linkFont);
    QPalette linkPalette = cxHyperLinkEdit1->palette();
    linkPalette.setColor(QPalette::Text, linkPalette.color(QPalette::Link));
    cxHyperLinkEdit1->setPalette(linkPalette);
    // The filter is what makes the field respond to a double click and to Ctrl+Enter; without it
    // nothing opens the address.
    cxHyperLinkEdit1->installEventFilter(this);
    // The caption sits on the field's text line.
    cxLabel5->move(cxLabel5->x(), cxHyperLinkEdit1->geometry().center().y() - cxLabel5->height() / 2);

    setTabOrder(Memo1, cxHyperLinkEdit1);
    setTabOrder(cxHyperLinkEdit1, btnOk);
    showNotice(notice);
}

void TfNewVersion::showNotice(const settings::VersionNotice& notice)
{
    cxLabel1->setText(headerText(notice.number));
    QString notes = notice.text;
    // Each CRLF pair becomes a single '\n' before the text is shown.
    Memo1->setPlainText(notes.replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
    cxHyperLinkEdit1->setText(notice.path);
    // This shows the start of a long address rather than its end.
    cxHyperLinkEdit1->setCursorPosition(0);
}

void TfNewVersion::openDownload()
{
    // The address comes from the version server: hand only web addresses to the desktop, never a
    // local file or another scheme whose handler could run something.
    const QUrl url(cxHyperLinkEdit1->text().trimmed(), QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    if (url.isValid() && !url.host().isEmpty() && (scheme == u"http" || scheme == u"https"))
        QDesktopServices::openUrl(url);
}

bool TfNewVersion::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == cxHyperLinkEdit1) {
        switch (event->type()) {
        case QEvent::FocusIn:
            // After the mouse press that may have brought the focus has placed the cursor.
            QTimer::singleShot(0, cxHyperLinkEdit1, &QLineEdit::selectAll);
            break;
        case QEvent::MouseButtonDblClick:
            openDownload();
            // The event is consumed, so the field does not handle the double click itself as well.
            return true;
        case QEvent::KeyPress: {
            const auto* key = static_cast<QKeyEvent*>(event);
            if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) &&
                key->modifiers().testFlag(Qt::ControlModifier)) {
                openDownload();
                return true;
            }
            break;
        }
        default:
            break;
        }
    }
    return HeaderDialog::eventFilter(watched, event);
}

} // namespace kestrova::ui
