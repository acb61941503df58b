#include "ui/version/NewVersionDialog.h"

#include "ui/widgets/Skin.h"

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

NewVersionDialog::NewVersionDialog(const settings::VersionNotice& notice, QWidget* parent)
    : HeaderDialog(kCaption, parent)
{
    setObjectName(QStringLiteral("newVersionDialog"));
    m_notes = new QPlainTextEdit(m_panel);
    m_notes->setObjectName(QStringLiteral("notesMemo"));
    m_notes->setAccessibleName(QStringLiteral("Что нового"));
    m_notes->setGeometry(scaled(11), scaled(5), m_panel->width() - scaled(22), scaled(118));
    m_notes->setReadOnly(true);
    m_notes->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);

    QLabel* download = panelLabel(kDownload, 11, 130, true);

    m_downloadLink = new QLineEdit(m_panel);
    m_downloadLink->setObjectName(QStringLiteral("downloadLinkEdit"));
    // Right of its caption, however wide the font makes it, to the notes' right edge: a release's
    // address is long. What is longer still is in the hint.
    const int linkLeft = std::max(scaled(73), download->geometry().right() + scaled(6));
    m_downloadLink->setGeometry(linkLeft, scaled(129), m_notes->geometry().right() + 1 - linkLeft,
                                m_downloadLink->sizeHint().height());
    m_downloadLink->setAccessibleName(kDownload.chopped(1));
    m_downloadLink->setReadOnly(true);
    m_downloadLink->setToolTip(kDownloadHint);
    QFont linkFont = m_downloadLink->font();
    linkFont.setUnderline(true);
    m_downloadLink->setFont(linkFont);
    QPalette linkPalette = m_downloadLink->palette();
    linkPalette.setColor(QPalette::Text, linkPalette.color(QPalette::Link));
    m_downloadLink->setPalette(linkPalette);
    m_downloadLink->installEventFilter(this);
    // The caption sits on the field's text line.
    download->move(download->x(), m_downloadLink->geometry().center().y() - download->height() / 2);

    setTabOrder(m_notes, m_downloadLink);
    setTabOrder(m_downloadLink, m_closeButton);
    showNotice(notice);
}

void NewVersionDialog::showNotice(const settings::VersionNotice& notice)
{
    m_header->setText(headerText(notice.number));
    QString notes = notice.text;
    m_notes->setPlainText(notes.replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
    m_downloadLink->setText(notice.path);
    m_downloadLink->setCursorPosition(0);
    m_downloadLink->setToolTip(notice.path.isEmpty() ? kDownloadHint : notice.path + u'\n' + kDownloadHint);
}

void NewVersionDialog::openDownload()
{
    // The address comes from the version server: hand only web addresses to the desktop, never a
    // local file or another scheme whose handler could run something.
    const QUrl url(m_downloadLink->text().trimmed(), QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    if (url.isValid() && !url.host().isEmpty() && (scheme == u"http" || scheme == u"https"))
        QDesktopServices::openUrl(url);
}

bool NewVersionDialog::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_downloadLink) {
        switch (event->type()) {
        case QEvent::FocusIn:
            // After the mouse press that may have brought the focus has placed the cursor.
            QTimer::singleShot(0, m_downloadLink, &QLineEdit::selectAll);
            break;
        case QEvent::MouseButtonDblClick:
            openDownload();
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
