// Answers each message box the window opens, keeping its text, as a person who reads
// every box before pressing a button: OK unless the test asks otherwise for the next one.
#pragma once

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QStringList>
#include <QTest>
#include <QTimer>

namespace korvane::testing {

class BoxAnswerer {
 public:
  enum class Answer { Ok, Enter, Cancel };

  // Looks for a box every 20 ms until Stop() or the end of the answerer.
  void Start() {
    QObject::connect(&watch_, &QTimer::timeout, [this] { AnswerOpenBox(); });
    watch_.setInterval(20);
    watch_.start();
  }
  void Stop() { watch_.stop(); }

  Answer answer = Answer::Ok;        // how every box is answered
  bool cancelNext = false;           // the next box alone is cancelled
  QStringList texts;                 // every box's text, in the order they opened

 private:
  void AnswerOpenBox() {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    if (box == nullptr || !box->isVisible()) return;
    texts.push_back(box->text());
    if (cancelNext) {
      cancelNext = false;
      box->button(QMessageBox::Cancel)->click();
    } else if (answer == Answer::Enter) {
      QTest::keyClick(box, Qt::Key_Return);
    } else if (answer == Answer::Cancel) {
      box->button(QMessageBox::Cancel)->click();
    } else {
      box->button(QMessageBox::Ok)->click();
    }
  }

  QTimer watch_;
};

}  // namespace korvane::testing
