/*
 * Drives ui::FilterBar as a user would and checks it against the harvest::SharedState it reads and
 * writes. init puts the bar and a second line edit into an active window, so that the focus can
 * leave a field and commit what was typed there; the saved filter is reset first, so every test
 * starts from the defaults. The tests follow the save button, which is enabled while the committed
 * edits differ from the saved filter, and check what saving writes, how budgets are rounded and
 * where a failing save stops. The calculator a number field opens is checked last, alone and
 * through the field.
 */
#include "harvest/SharedState.h"
#include "tests/ui/ModalAnswer.h"
#include "ui/main/FilterBar.h"
#include "ui/widgets/Calculator.h"
#include "ui/widgets/NumberEdit.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>

#include <memory>

using namespace kestrova;
using namespace Qt::StringLiterals;
using settings::SavedFilter;

namespace {

/// Types `text` into `widget` one key event per character (Cyrillic included).
void type(QWidget* widget, const QString& text)
{
    // Sending each character as the event's text with Qt::Key_unknown types letters that have no
    // Qt::Key value, such as Cyrillic ones.
    for (const QChar c : text)
        QTest::sendKeyEvent(QTest::Click, widget, Qt::Key_unknown, QString(c), Qt::NoModifier);
}

/// Replaces what a field holds by typing, as a user selecting all and typing over it.
void retype(QWidget* widget, const QString& text)
{
    // The field gets the focus first so that Ctrl+A and Delete act on it; after them it is empty
    // and the typing replaces the whole text.
    widget->setFocus(Qt::MouseFocusReason);
    QTest::keyClick(widget, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(widget, Qt::Key_Delete);
    type(widget, text);
}

} // namespace

class TestFilterBar : public QObject
{
    Q_OBJECT

private:
    // Kept across tests; init sets its saved filter back to the defaults before each one.
    harvest::SharedState m_state;
    // Owns the bar and m_elsewhere as its children; cleanup resets it and so destroys them.
    std::unique_ptr<QWidget> m_window;
    ui::FilterBar* m_bar = nullptr;
    // A field outside the bar that takes the focus, so that leaving a bar field commits it.
    QLineEdit* m_elsewhere = nullptr;

    bool saveEnabled() const { return m_bar->saveButton()->isEnabled(); }
    /// The save button's action, also while the button is disabled (what is being typed hasn't
    /// been committed yet).
    void save() { QMetaObject::invokeMethod(m_bar, "saveFilter", Qt::DirectConnection); }
    /// Moves the focus out of the bar, as a click into another field does.
    void leave() { m_elsewhere->setFocus(Qt::MouseFocusReason); }

private slots:
    void init()
    {
        m_state.setSavedFilter(SavedFilter{});
        m_window = std::make_unique<QWidget>();
        auto* layout = new QVBoxLayout(m_window.get());
        m_bar = new ui::FilterBar(m_state, m_window.get());
        m_elsewhere = new QLineEdit(m_window.get());
        layout->addWidget(m_bar);
        layout->addWidget(m_elsewhere);
        // The window must be active: the focus goes to a widget at once only in the active window,
        // and leaving a field is what commits it.
        m_window->show();
        m_window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(m_window.get()));
        m_bar->showSavedFilter();
    }
    void cleanup() { m_window.reset(); }

    void startsWithTheDesignValuesAndShowsTheSavedFilter()
    {
        // A bar on which showSavedFilter is never called shows the design values, whatever m_state
        // holds.
        ui::FilterBar fresh(m_state);
        QCOMPARE(fresh.budgetFromEdit()->value(), 0.0);
        QCOMPARE(fresh.budgetToEdit()->value(), 0.0);
        QCOMPARE(fresh.currencyCombo()->currentText(), u"USD"_s);
        QCOMPARE(fresh.keywordsEdit()->text(), QString());
        QVERIFY(fresh.withoutBudgetCheck()->isChecked());
        QCOMPARE(fresh.excludeWordsEdit()->text(), QString());
        QVERIFY(!fresh.saveButton()->isEnabled());
        QCOMPARE(fresh.withoutBudgetCheck()->text(),
                 u"В том числе проекты с бюджетом «по договорённости» "_s);
        QCOMPARE(fresh.clearButton()->toolTip(), u"Очистить форму"_s);
        QCOMPARE(fresh.saveButton()->toolTip(), u"Сохранить параметры фильтра"_s);
        QCOMPARE(fresh.keywordsEdit()->toolTip(),
                 u"Список слов разделенных \";\", которые должен содержать проект"_s);
        const QStringList currencies{u"USD"_s, u"Евро"_s, u"Руб"_s, u"FM"_s};
        for (int i = 0; i < currencies.size(); ++i)
            QCOMPARE(fresh.currencyCombo()->itemText(i), currencies[i]);

        // Each edit that the start-up sets re-evaluates the button, which ends disabled.
        m_state.setSavedFilter({150, 300, u"Руб"_s, u"php; qt"_s, false, u"реферат; 1С"_s});
        // Forcing the button on first shows that showSavedFilter turns it off rather than leaving
        // it as it was.
        fresh.saveButton()->setEnabled(true);
        fresh.showSavedFilter();
        QCOMPARE(fresh.budgetFromEdit()->text(), u"150"_s);
        QCOMPARE(fresh.budgetToEdit()->text(), u"300"_s);
        QCOMPARE(fresh.currencyCombo()->currentText(), u"Руб"_s);
        QCOMPARE(fresh.keywordsEdit()->text(), u"php; qt"_s);
        QVERIFY(!fresh.withoutBudgetCheck()->isChecked());
        QCOMPARE(fresh.excludeWordsEdit()->text(), u"реферат; 1С"_s);
        QVERIFY(!fresh.saveButton()->isEnabled());
    }

    void saveButtonFollowsTheCommittedEdits()
    {
        QVERIFY(!saveEnabled());

        // A number counts once the field is left, not while it is typed.
        retype(m_bar->budgetFromEdit(), u"150"_s);
        QVERIFY(!saveEnabled());
        leave();
        QVERIFY(saveEnabled());
        QCOMPARE(m_bar->budgetFromEdit()->value(), 150.0);

        // Back to the saved value: no difference left.
        retype(m_bar->budgetFromEdit(), u"0"_s);
        // Return commits the number as leaving does; 0 equals the saved budget, so the button
        // turns off.
        QTest::keyClick(m_bar->budgetFromEdit(), Qt::Key_Return);
        QVERIFY(!saveEnabled());

        // Any key released in the keyword field enables the button, even one that changes
        // nothing; leaving the field unchanged reports no change, so it stays enabled.
        m_bar->keywordsEdit()->setFocus(Qt::MouseFocusReason);
        QTest::keyClick(m_bar->keywordsEdit(), Qt::Key_Left);
        QVERIFY(saveEnabled());
        leave();
        QVERIFY(saveEnabled());

        // The check box reports at once and the comparison finds everything equal again.
        m_bar->withoutBudgetCheck()->click();
        QVERIFY(saveEnabled());
        m_bar->withoutBudgetCheck()->click();
        QVERIFY(!saveEnabled());

        // The currency box: typed text counts on leaving, a choice from its list at once.
        retype(m_bar->currencyCombo(), u"Евро"_s);
        QVERIFY(!saveEnabled());
        leave();
        QVERIFY(saveEnabled());
        // setCurrentIndex does not emit activated, so the test emits it as a choice from the list
        // would; index 0 is USD, the saved currency, so nothing differs.
        m_bar->currencyCombo()->setCurrentIndex(0);
        emit m_bar->currencyCombo()->activated(0);
        QVERIFY(!saveEnabled());

        // An emptied budget holds no number and differs.
        retype(m_bar->budgetToEdit(), QString());
        leave();
        // value() returns an optional: an emptied field holds none, which differs from the saved
        // 0.
        QVERIFY(!m_bar->budgetToEdit()->value().has_value());
        QVERIFY(saveEnabled());
    }

    void clearingSetsTheDefaultsWithoutSaving()
    {
        // The fields in order: budget begin and end, currency, keywords, whether projects without
        // a budget are taken, and the words to exclude.
        const SavedFilter saved{100, 200, u"Евро"_s, u"qt"_s, false, u"реферат"_s};
        m_state.setSavedFilter(saved);
        m_bar->showSavedFilter();
        QVERIFY(!saveEnabled());

        // The defaults differ from what is saved, so the button turns on, yet m_state is not
        // touched.
        m_bar->clearButton()->click();
        QVERIFY(saveEnabled());
        QCOMPARE(m_bar->budgetFromEdit()->value(), 0.0);
        QCOMPARE(m_bar->budgetToEdit()->value(), 0.0);
        QCOMPARE(m_bar->currencyCombo()->currentText(), u"USD"_s);
        QCOMPARE(m_bar->keywordsEdit()->text(), QString());
        QVERIFY(m_bar->withoutBudgetCheck()->isChecked());
        QCOMPARE(m_bar->excludeWordsEdit()->text(), QString());
        QCOMPARE(m_state.savedFilter(), saved);

        // Once the defaults are saved, clearing again changes no edit and so re-evaluates nothing.
        save();
        QCOMPARE(m_state.savedFilter(), SavedFilter{});
        QVERIFY(!saveEnabled());
        m_bar->clearButton()->click();
        QVERIFY(!saveEnabled());
    }

    void savingRoundsHalfToEven_data()
    {
        QTest::addColumn<QString>("begin");
        QTest::addColumn<QString>("end");
        QTest::addColumn<qint32>("savedBegin");
        QTest::addColumn<qint32>("savedEnd");

        // Ties go to the even neighbour: 99.5 lies between 99 and 100, 100.5 between 100 and 101,
        // and both round to 100.
        QTest::newRow("99.5 and 100.5 both give 100") << u"99.5"_s << u"100.5"_s << 100 << 100;
        QTest::newRow("2.5 down, 3.5 up") << u"2.5"_s << u"3.5"_s << 2 << 4;
        QTest::newRow("negative half to even") << u"-2.5"_s << u"-3.5"_s << -2 << -4;
        // A comma is read as the decimal separator too; 0,75 is no tie and rounds up to 1.
        QTest::newRow("comma as separator") << u"150,25"_s << u"0,75"_s << 150 << 1;
        // -2147483648.5 ties between -2147483649 and -2147483648 and goes to the even one, which
        // just fits in qint32; 2147483647.4 rounds down to the largest qint32.
        QTest::newRow("32-bit bounds")
            << u"-2147483648.5"_s << u"2147483647.4"_s << qint32(-2147483648) << 2147483647;
        QTest::newRow("whole numbers") << u"150"_s << u"0"_s << 150 << 0;
    }
    void savingRoundsHalfToEven()
    {
        QFETCH(QString, begin);
        QFETCH(QString, end);
        QFETCH(qint32, savedBegin);
        QFETCH(qint32, savedEnd);

        retype(m_bar->budgetFromEdit(), begin);
        retype(m_bar->budgetToEdit(), end);
        // Saving takes what is still being typed in the focused field.
        save();
        QCOMPARE(m_state.savedFilter().budgetBegin, savedBegin);
        QCOMPARE(m_state.savedFilter().budgetEnd, savedEnd);
        QVERIFY(!saveEnabled());

        // The edits keep their fractions: the next re-evaluation finds the difference.
        const bool fraction =
            *m_bar->budgetFromEdit()->value() != savedBegin || *m_bar->budgetToEdit()->value() != savedEnd;
        // Calls the slot directly to re-run the comparison with no edit changed.
        QMetaObject::invokeMethod(m_bar, "updateSaveButton", Qt::DirectConnection);
        // fraction is true in every row but the last: the 2.5 typed stays in the edit while 2 is
        // saved, so the button turns on again.
        QCOMPARE(saveEnabled(), fraction);
    }

    void savingTakesTheTextsAsTyped_data()
    {
        QTest::addColumn<QString>("cy");
        QTest::addColumn<QString>("keywords");
        QTest::addColumn<bool>("zeroCost");

        // An empty currency is saved as empty, not replaced by a listed one.
        QTest::newRow("empty currency") << QString() << QString() << true;
        // Neither the typed currency nor the keywords are trimmed; the blanks and the trailing
        // semicolon are saved as they are.
        QTest::newRow("typed currency, blanks kept") << u"грн"_s << u" php; Qt ;"_s << false;
        QTest::newRow("listed currency") << u"FM"_s << u"дизайн"_s << true;
    }
    void savingTakesTheTextsAsTyped()
    {
        QFETCH(QString, cy);
        QFETCH(QString, keywords);
        QFETCH(bool, zeroCost);

        retype(m_bar->currencyCombo(), cy);
        retype(m_bar->keywordsEdit(), keywords);
        leave(); // commits without saving (Enter would save)
        // The check box starts checked; it is clicked only where the row wants it cleared.
        if (m_bar->withoutBudgetCheck()->isChecked() != zeroCost)
            m_bar->withoutBudgetCheck()->click();
        // Each row's currency differs from the saved USD, so there is something to save.
        QVERIFY(saveEnabled());
        save();

        const SavedFilter saved = m_state.savedFilter();
        QCOMPARE(saved.currency, cy);
        QCOMPARE(saved.keywords, keywords);
        QCOMPARE(saved.acceptWithoutBudget, zeroCost);
        QVERIFY(!saveEnabled());
    }

    void excludeWordsCountAsTypedAndAreSavedAsTyped()
    {
        QCOMPARE(
            m_bar->excludeWordsEdit()->toolTip(),
            u"Список слов разделенных \";\": проект, в заголовке или описании которого есть одно из них, "
            "не загружается"_s);
        QVERIFY(!saveEnabled());
        // Unlike a budget, this field counts while it is typed: the button turns on before the
        // focus leaves.
        retype(m_bar->excludeWordsEdit(), u" Реферат; курсовая "_s);
        QVERIFY(saveEnabled());
        // Typed back to the saved (empty) text: nothing differs.
        retype(m_bar->excludeWordsEdit(), QString());
        QVERIFY(!saveEnabled());

        retype(m_bar->excludeWordsEdit(), u" Реферат; курсовая "_s);
        save();
        QCOMPARE(m_state.savedFilter().excludeKeywords, u" Реферат; курсовая "_s);
        QVERIFY(!saveEnabled());
        // Only the saved filter reaches update runs: an edit after the save is no part of it.
        type(m_bar->excludeWordsEdit(), u"; диплом"_s);
        // The field kept the focus with the cursor at the end, so the text typed above was
        // appended; the button turns on while the saved text stays.
        QVERIFY(saveEnabled());
        QCOMPARE(m_state.savedFilter().excludeKeywords, u" Реферат; курсовая "_s);
    }

    void aSaveThatCannotRoundStopsAtThatField_data()
    {
        QTest::addColumn<QString>("begin");
        QTest::addColumn<QString>("end");
        QTest::addColumn<qint32>("savedBegin");
        QTest::addColumn<QString>("field");

        // savedBegin 7 is the value from before the save: the begin field failed, so it was never
        // changed.
        QTest::newRow("emptied begin") << QString() << u"500"_s << 7 << u"«Бюджет от»"_s;
        // The begin step comes first and succeeds, so 300 is saved before the end field fails.
        QTest::newRow("emptied end keeps begin") << u"300"_s << QString() << 300 << u"«Бюджет до»"_s;
        QTest::newRow("sign alone") << u"-"_s << u"500"_s << 7 << u"«Бюджет от»"_s;
        QTest::newRow("begin beyond 32 bits") << u"3000000000"_s << u"0"_s << 7 << u"«Бюджет от»"_s;
        // 2147483647.5 ties between 2147483647 and 2147483648 and goes to the even one, one past
        // the largest qint32.
        QTest::newRow("end rounds beyond 32 bits") << u"1"_s << u"2147483647.5"_s << 1 << u"«Бюджет до»"_s;
        QTest::newRow("end below 32 bits") << u"1"_s << u"-2147483649"_s << 1 << u"«Бюджет до»"_s;
    }
    void aSaveThatCannotRoundStopsAtThatField()
    {
        QFETCH(QString, begin);
        QFETCH(QString, end);
        QFETCH(qint32, savedBegin);
        QFETCH(QString, field);

        // The edits below change every field of this filter but the currency, so any step that
        // took effect shows in m_state.
        const SavedFilter before{7, 9, u"USD"_s, QString(), true, QString()};
        m_state.setSavedFilter(before);
        m_bar->showSavedFilter();
        retype(m_bar->budgetFromEdit(), begin);
        retype(m_bar->budgetToEdit(), end);
        retype(m_bar->keywordsEdit(), u"later step"_s);
        retype(m_bar->excludeWordsEdit(), u"later step too"_s);
        m_bar->withoutBudgetCheck()->click();

        // The message the failing save shows is read from answer.texts; exactly one must appear,
        // naming the field.
        test::ModalAnswer answer;
        save();
        QCOMPARE(answer.texts.size(), 1);
        QVERIFY2(answer.texts[0].contains(field), qPrintable(answer.texts[0]));

        // The steps before the failing one took effect, the later ones did not.
        SavedFilter expected = before;
        expected.budgetBegin = savedBegin;
        QCOMPARE(m_state.savedFilter(), expected);
        // The fields that were not saved still differ from the saved filter, so the button stays
        // on.
        QVERIFY(saveEnabled());
    }

    void tabReachesEveryControlInReadingOrder()
    {
        // With an edit to save, Tab goes through every field and then both buttons of the form.
        m_bar->withoutBudgetCheck()->click();
        // A disabled button takes no focus, so without an edit Tab would pass over the save
        // button.
        QVERIFY(saveEnabled());
        m_bar->budgetFromEdit()->setFocus(Qt::TabFocusReason);
        QList<QWidget*> reached{QApplication::focusWidget()};
        // Seven presses from the first field visit the other seven controls.
        for (int i = 0; i < 7; ++i) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            reached << QApplication::focusWidget();
        }
        const QList<QWidget*> expected{m_bar->budgetFromEdit(), m_bar->budgetToEdit(),
                                       m_bar->currencyCombo(), m_bar->withoutBudgetCheck(),
                                       m_bar->keywordsEdit(), m_bar->excludeWordsEdit(),
                                       m_bar->clearButton(), m_bar->saveButton()};
        QCOMPARE(reached, expected);
        // The buttons act on Space as on a click.
        QTest::keyClick(m_bar->saveButton(), Qt::Key_Space);
        // The save made through Space stored the cleared check box.
        QVERIFY(!m_state.savedFilter().acceptWithoutBudget);
        QVERIFY(!saveEnabled());
    }

    void keyboardSavesTheFilter_data()
    {
        QTest::addColumn<QString>("field"); // the edit typed into, then the key pressed there
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::newRow("Enter in the keywords") << u"keywordsEdit"_s << int(Qt::Key_Return) << 0;
        QTest::newRow("Enter on the keypad") << u"excludeWordsEdit"_s << int(Qt::Key_Enter) << int(Qt::KeypadModifier);
        QTest::newRow("Enter in a budget") << u"budgetFromEdit"_s << int(Qt::Key_Return) << 0;
        QTest::newRow("Ctrl+S in the exclude words") << u"excludeWordsEdit"_s << int(Qt::Key_S)
                                                     << int(Qt::ControlModifier);
        QTest::newRow("Ctrl+S in the keywords") << u"keywordsEdit"_s << int(Qt::Key_S) << int(Qt::ControlModifier);
    }

    void keyboardSavesTheFilter()
    {
        QFETCH(QString, field);
        QFETCH(int, key);
        QFETCH(int, modifiers);
        // Looks the edit up by its object name, which must match the row's field; QVERIFY stops
        // the row if none is found.
        auto* edit = m_bar->findChild<QLineEdit*>(field);
        QVERIFY(edit);
        retype(edit, u"42"_s);
        QTest::keyClick(edit, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
        const SavedFilter saved = m_state.savedFilter();
        // Picks the saved field that belongs to the edit; a budget is compared as the whole number
        // it was saved as.
        const QString stored = field == u"keywordsEdit"_s       ? saved.keywords
                               : field == u"excludeWordsEdit"_s ? saved.excludeKeywords
                                                                : QString::number(saved.budgetBegin);
        QCOMPARE(stored, u"42"_s);
        QVERIFY(!saveEnabled()); // the key's release enables nothing again
    }

    void enterWithoutANumberSavesNothing()
    {
        // A budget that holds no number: Enter shows what was understood, and asks nothing.
        retype(m_bar->budgetToEdit(), u"abc"_s);
        QTest::keyClick(m_bar->budgetToEdit(), Qt::Key_Return);
        // budgetEnd keeps its default: Enter on a field without a number does not save.
        QCOMPARE(m_state.savedFilter().budgetEnd, SavedFilter{}.budgetEnd);
        QVERIFY(saveEnabled());
        QVERIFY(m_bar->hasUnsavedEdits());
    }

    void numberFieldsShowWhatTheyUnderstood_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<bool>("hasValue");

        // The trailing separator and the leading zeros are dropped on commit.
        QTest::newRow("leading zeros") << u"007,"_s << u"7"_s << true;
        QTest::newRow("fraction") << u"12.50"_s << u"12.5"_s << true;
        QTest::newRow("leading separator") << u",5"_s << u"0.5"_s << true;
        // A sign alone holds no number, and the field is emptied.
        QTest::newRow("sign alone") << u"-"_s << QString() << false;
        QTest::newRow("plus sign") << u"+5"_s << u"5"_s << true;
        // The letter is refused while typing, so only 12 reaches the field.
        QTest::newRow("letters are refused") << u"1a2"_s << u"12"_s << true;
    }
    void numberFieldsShowWhatTheyUnderstood()
    {
        QFETCH(QString, typed);
        QFETCH(QString, shown);
        QFETCH(bool, hasValue);

        retype(m_bar->budgetFromEdit(), typed);
        QTest::keyClick(m_bar->budgetFromEdit(), Qt::Key_Return);
        QCOMPARE(m_bar->budgetFromEdit()->text(), shown);
        QCOMPARE(m_bar->budgetFromEdit()->value().has_value(), hasValue);
    }

    void calculatorComputes_data()
    {
        QTest::addColumn<QString>("keys");
        QTest::addColumn<QString>("display");

        // Each character is pressed as a calculator key: digits, the separator, operators, =, a
        // backspace character that erases the last digit and C that clears.
        QTest::newRow("sum") << u"12+3="_s << u"15"_s;
        QTest::newRow("fraction") << u"7/2="_s << u"3.5"_s;
        QTest::newRow("below zero") << u"5-8="_s << u"-3"_s;
        // Operations apply in the order typed, 2*3 first and then +4, with no precedence.
        QTest::newRow("left to right") << u"2*3+4="_s << u"10"_s;
        // Two operators in a row: the later one replaces the earlier, so the result is 6*2.
        QTest::newRow("second operation replaces the first") << u"6+*2="_s << u"12"_s;
        // The sum of 0.1 and 0.2 as doubles is not exactly 0.3; the display rounds it.
        QTest::newRow("decimal digits rounded for display") << u"0.1+0.2="_s << u"0.3"_s;
        QTest::newRow("leading separator") << u".5*4="_s << u"2"_s;
        QTest::newRow("erase a digit") << u"125\b="_s << u"12"_s;
        // C clears 99+1 entirely, so only 4 remains.
        QTest::newRow("clear") << u"99+1C4="_s << u"4"_s;
        QTest::newRow("division by zero") << u"1/0="_s << u"Ошибка"_s;
        // After the error a new digit starts a new number.
        QTest::newRow("after an error") << u"1/0=7="_s << u"7"_s;
    }
    void calculatorComputes()
    {
        QFETCH(QString, keys);
        QFETCH(QString, display);

        ui::Calculator calculator;
        calculator.start(0);
        for (const QChar key : keys)
            calculator.press(key);
        QCOMPARE(calculator.display(), display);
    }

    void calculatorResultIsCommittedToTheField()
    {
        m_bar->budgetToEdit()->setFocus(Qt::MouseFocusReason);
        // The calculator starts from the field's value, which is the default 0 here.
        m_bar->budgetToEdit()->showCalculator();
        ui::Calculator* calculator = m_bar->budgetToEdit()->calculator();
        QVERIFY(calculator && calculator->isVisible());
        QCOMPARE(calculator->display(), u"0"_s);
        // Clicking = ends with 300/8 = 37.5, which closes the calculator and commits the result to
        // the field.
        for (const QChar key : u"300/8="_s)
            calculator->button(key)->click();
        QVERIFY(!calculator->isVisible());
        QCOMPARE(m_bar->budgetToEdit()->text(), u"37.5"_s);
        QCOMPARE(m_bar->budgetToEdit()->value(), 37.5);
        // 37.5 differs from the saved 0, so the button turns on without the field being left.
        QVERIFY(saveEnabled());

        // Escape closes it without a result.
        m_bar->budgetToEdit()->showCalculator();
        QTest::keyClick(calculator, Qt::Key_9);
        QTest::keyClick(calculator, Qt::Key_Escape);
        QVERIFY(!calculator->isVisible());
        // The 9 pressed before Escape is not written to the field.
        QCOMPARE(m_bar->budgetToEdit()->value(), 37.5);
    }
};

QTEST_MAIN(TestFilterBar)
#include "tst_filterbar.moc"
