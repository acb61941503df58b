#include "ui/main/ProjectDetailsPanel.h"

#include "ui/main/CategoryListModel.h"
#include "ui/main/DescriptionLinks.h"
#include "ui/main/DescriptionText.h"
#include "ui/widgets/GridView.h"
#include "ui/widgets/LinkEdit.h"
#include "ui/widgets/Skin.h"
#include "ui/widgets/WebAddress.h"

#include <QDateTime>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QTextBlock>
#include <QVBoxLayout>

namespace kestrova::ui {

namespace {
constexpr int kHeaderHeight = 38;
constexpr int kCategoriesHeight = 99;
const QString kNoBudget = QStringLiteral("0");
const QString kOpenLinkHint = QStringLiteral("Ctrl+щелчок по ссылке открывает её в браузере");
/// "Отклик отправлен 12.12.2026 14:30".
const QString kAnsweredAt = QStringLiteral("Отклик отправлен %1");

} // namespace

ProjectDetailsPanel::ProjectDetailsPanel(CategoryListModel* categories, QWidget* parent)
    : QWidget(parent)
    , m_titleScroll(new QScrollArea(this))
    , m_title(new QLabel(this))
    , m_budget(new QLabel(this))
    , m_link(new LinkEdit(this))
    , m_answered(new QLabel(this))
    , m_memo(new QPlainTextEdit(this))
    , m_categories(new GridView(false, this))
{
    setObjectName(QStringLiteral("detailsPanel"));

    m_title->setObjectName(QStringLiteral("titleLabel"));
    m_title->setFont(uiFont(13, true));
    m_title->setWordWrap(true);
    m_title->setTextFormat(Qt::PlainText);
    m_title->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    m_title->setTextInteractionFlags(Qt::TextSelectableByMouse);
    QSizePolicy wraps(QSizePolicy::Ignored, QSizePolicy::Minimum);
    wraps.setHeightForWidth(true);
    m_title->setSizePolicy(wraps);

    m_budget->setObjectName(QStringLiteral("budgetLabel"));
    m_budget->setFont(uiFont(13, true));
    m_budget->setTextFormat(Qt::PlainText);
    m_budget->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    QPalette green = m_budget->palette();
    green.setColor(QPalette::WindowText, skin::kBudgetGreen);
    m_budget->setPalette(green);
    m_budget->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
    m_budget->hide();

    m_link->setObjectName(QStringLiteral("linkEdit"));
    m_link->setAccessibleName(QStringLiteral("Адрес проекта"));
    m_memo->setAccessibleName(QStringLiteral("Описание"));
    m_categories->setAccessibleName(QStringLiteral("Разделы"));

    m_answered->setObjectName(QStringLiteral("answeredLabel"));
    m_answered->setTextFormat(Qt::PlainText);
    m_answered->hide();

    m_memo->setObjectName(QStringLiteral("descriptionEdit"));
    m_memo->setFont(uiFont(13));
    m_memo->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_memo->setTabChangesFocus(true);
    m_memo->setReadOnly(true);
    m_memo->setToolTip(kOpenLinkHint);
    m_memo->viewport()->setMouseTracking(true);
    m_memo->viewport()->installEventFilter(this);
    new DescriptionLinks(m_memo->document());

    m_categories->setObjectName(QStringLiteral("categoriesView"));
    m_categories->setModel(categories);
    m_categories->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    m_categories->setFixedHeight(scaled(kCategoriesHeight));

    auto* header = new QWidget(this);
    header->setObjectName(QStringLiteral("header"));
    // At least the design's height; a long title wraps onto as many lines as it needs, never cut
    // off in the middle of one.
    header->setMinimumHeight(scaled(kHeaderHeight));
    auto* headerLayout = new QHBoxLayout(header);
    headerLayout->setContentsMargins(0, 0, 0, 0);
    headerLayout->setSpacing(5);
    // The whole title, however long: beyond a third of the panel's height it scrolls.
    m_titleScroll->setObjectName(QStringLiteral("titleScroll"));
    m_titleScroll->setFrameShape(QFrame::NoFrame);
    m_titleScroll->setWidgetResizable(false); // fitTitle gives the label its lines' height
    m_titleScroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_titleScroll->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    m_titleScroll->setWidget(m_title);
    m_titleScroll->setFocusPolicy(Qt::NoFocus);
    m_titleScroll->viewport()->setAutoFillBackground(false);
    m_titleScroll->installEventFilter(this); // its width decides the title's lines
    headerLayout->addWidget(m_titleScroll, 1);
    headerLayout->addWidget(m_budget);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 3, 0, 0);
    layout->setSpacing(5);
    layout->addWidget(header);
    layout->addWidget(m_link);
    layout->addWidget(m_answered);
    layout->addWidget(m_memo, 1);
    layout->addWidget(m_categories);

    connect(m_memo, &QPlainTextEdit::textChanged, this, [this] {
        if (!m_filling && m_projectId >= 0) {
            m_edited = true;
            emit descriptionTyped();
        }
    });
}

void ProjectDetailsPanel::showAnswered(const QString& answeredAt)
{
    const QDateTime at = QDateTime::fromString(answeredAt, QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    m_answered->setText(
        answeredAt.isEmpty()
            ? QString()
            : kAnsweredAt.arg(at.isValid() ? at.toString(QStringLiteral("dd.MM.yyyy HH:mm")) : answeredAt));
    m_answered->setVisible(!answeredAt.isEmpty());
}

void ProjectDetailsPanel::showProject(qint64 id, const QString& title, const QString& budget,
                                      const QString& link, const QString& description, bool descriptionEdited)
{
    m_budget->setVisible(budget.trimmed() != kNoBudget);
    m_title->setText(title);
    m_title->setToolTip(title);
    m_title->setAccessibleName(title);
    fitTitle();
    m_budget->setText(budget);
    m_link->setText(link);
    m_link->setCursorPosition(0);
    m_filling = true;
    // The feed's text may be HTML; what the user wrote is shown as written.
    const QString shown = descriptionEdited ? description : readableText(description);
    // The same text again (a refresh) keeps the user's place in it.
    if (id != m_projectId || m_memo->toPlainText() != shown)
        m_memo->setPlainText(shown);
    m_filling = false;
    m_memo->setReadOnly(false);
    m_projectId = id;
    m_edited = false;
}

void ProjectDetailsPanel::showNoProject()
{
    m_budget->setVisible(false);
    m_title->clear();
    m_title->setToolTip({});
    fitTitle();
    m_budget->clear();
    m_link->clear();
    showAnswered({});
    m_filling = true;
    m_memo->clear();
    m_filling = false;
    m_memo->setReadOnly(true);
    m_projectId = -1;
    m_edited = false;
}

QString ProjectDetailsPanel::addressAt(const QPoint& position) const
{
    const QTextCursor cursor = m_memo->cursorForPosition(position);
    return webAddressAt(cursor.block().text(), cursor.positionInBlock());
}

void ProjectDetailsPanel::fitTitle()
{
    const int width = m_titleScroll->width() - m_titleScroll->verticalScrollBar()->sizeHint().width();
    const int needed = std::max(m_title->heightForWidth(m_titleScroll->width()), scaled(kHeaderHeight));
    const int most = std::max(scaled(kHeaderHeight), height() / 3);
    const int shown = std::min(needed, most);
    // With a scroll bar the text is narrower and may need another line.
    const bool scrolls = needed > most;
    m_titleScroll->setVerticalScrollBarPolicy(scrolls ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
    m_titleScroll->setFixedHeight(shown);
    const int textWidth = scrolls ? width : m_titleScroll->width();
    m_title->resize(textWidth, std::max(shown, m_title->heightForWidth(textWidth)));
}

void ProjectDetailsPanel::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    fitTitle();
}

bool ProjectDetailsPanel::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_titleScroll && event->type() == QEvent::Resize)
        fitTitle();
    if (watched != m_memo->viewport())
        return QWidget::eventFilter(watched, event);
    if (event->type() == QEvent::MouseMove) {
        const auto* move = static_cast<QMouseEvent*>(event);
        const bool overLink = move->modifiers().testFlag(Qt::ControlModifier) &&
                              !addressAt(move->position().toPoint()).isEmpty();
        m_memo->viewport()->setCursor(overLink ? Qt::PointingHandCursor : Qt::IBeamCursor);
    } else if (event->type() == QEvent::MouseButtonRelease) {
        const auto* click = static_cast<QMouseEvent*>(event);
        if (click->button() == Qt::LeftButton && click->modifiers().testFlag(Qt::ControlModifier) &&
            !m_memo->textCursor().hasSelection()) {
            const QString address = addressAt(click->position().toPoint());
            if (!address.isEmpty()) {
                openWebAddress(this, address); // http and https only, as the project's own address
                return true;
            }
        }
    }
    return QWidget::eventFilter(watched, event);
}

QString ProjectDetailsPanel::description() const
{
    return m_memo->toPlainText();
}

} // namespace kestrova::ui
