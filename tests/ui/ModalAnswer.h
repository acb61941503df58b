#pragma once

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QStringList>
#include <QTimer>

namespace kestrova::test {

/// Answers the message boxes that a handler opens while it runs (they are modal and would wait
/// for a user): each visible box is recorded and closed with the button captioned `answer`, or
/// with its escape button when no button has that caption.
class ModalAnswer : public QObject
{
public:
    explicit ModalAnswer(QString answer = {})
        : m_answer(std::move(answer))
    {
        m_timer.setInterval(5);
        QObject::connect(&m_timer, &QTimer::timeout, this, [this] { answerOpenBoxes(); });
        m_timer.start();
    }

    /// The texts of the boxes answered so far.
    QStringList texts;

private:
    void answerOpenBoxes()
    {
        const auto widgets = QApplication::topLevelWidgets();
        for (QWidget* widget : widgets) {
            auto* box = qobject_cast<QMessageBox*>(widget);
            if (!box || !box->isVisible())
                continue;
            texts << box->text();
            QAbstractButton* chosen = nullptr;
            const auto buttons = box->buttons();
            for (QAbstractButton* button : buttons) {
                if (button->text() == m_answer)
                    chosen = button;
            }
            if (!chosen)
                chosen = box->escapeButton() ? box->escapeButton() : buttons.value(0);
            if (chosen)
                chosen->click();
            else
                box->reject();
        }
    }

    QString m_answer;
    QTimer m_timer;
};

} // namespace kestrova::test
