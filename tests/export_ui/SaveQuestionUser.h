#pragma once

#include <QAbstractButton>
#include <QApplication>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <functional>
#include <utility>

// A user going through an export's windows while it lives: Export in the
// options dialog, the name typed into the save question in `folder` and
// Enter, and each message box, whoever shows it, answered with `answer`
// (its first button when it has none such) and its text kept. A save
// question still open after that is cancelled, and then the options dialog.
class CSaveQuestionUser
{
public:
    CSaveQuestionUser(QString folder, QString name, QMessageBox::StandardButton answer)
        : m_folder(std::move(folder)), m_name(std::move(name)), m_answer(answer)
    {
        QObject::connect(&m_timer, &QTimer::timeout, [this] { Step(); });
        m_timer.start(10);
    }
    CSaveQuestionUser(const CSaveQuestionUser &) = delete;
    CSaveQuestionUser &operator=(const CSaveQuestionUser &) = delete;

    QStringList asked;
    bool typed = false;

private:
    // Each click runs after the step, from the event loop: a window it
    // opens runs a loop of its own, in which the timer fires again only
    // once its slot has returned. The choice is noted before the click.
    void Later(std::function<void()> click) { QTimer::singleShot(0, &m_timer, std::move(click)); }

    void Step()
    {
        for (QWidget *widget : QApplication::topLevelWidgets()) {
            auto *box = qobject_cast<QMessageBox *>(widget);
            if (box == nullptr || !box->isVisible() || box->property("kvSeen").toBool()) {
                continue;
            }
            box->setProperty("kvSeen", true);
            asked << box->text();
            QAbstractButton *button = box->button(m_answer);
            Later([button = button != nullptr ? button : box->buttons().value(0)] { button->click(); });
            return;
        }
        QWidget *modal = QApplication::activeModalWidget();
        if (modal == nullptr || qobject_cast<QMessageBox *>(modal) != nullptr) {
            return;
        }
        if (auto *question = qobject_cast<QFileDialog *>(modal)) {
            if (question->property("kvSeen").toBool()) {
                return;
            }
            question->setProperty("kvSeen", true);
            if (typed) {
                Later([question] { question->reject(); });
                return;
            }
            typed = true;
            Later([this, question] {
                question->setDirectory(m_folder);
                auto *name = question->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
                name->clear();
                QTest::keyClicks(name, m_name);
                QTest::keyClick(name, Qt::Key_Return);
                // Kept open by No: cancelled at the next step.
                question->setProperty("kvSeen", false);
            });
            return;
        }
        auto *button =
            modal->findChild<QPushButton *>(m_exported ? QStringLiteral("IDCANCEL") : QStringLiteral("IDOK"));
        if (button != nullptr && !button->property("kvSeen").toBool()) {
            button->setProperty("kvSeen", true);
            m_exported = true;
            Later([button] { button->click(); });
        }
    }

    QString m_folder;
    QString m_name;
    QMessageBox::StandardButton m_answer;
    bool m_exported = false;
    QTimer m_timer;
};
