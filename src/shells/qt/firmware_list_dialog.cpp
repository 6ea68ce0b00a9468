#include "shells/qt/firmware_list_dialog.h"

#include <QDialogButtonBox>
#include <QHeaderView>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "shells/firmware_list/firmware_list_texts.h"
#include "shells/qt/window_controls.h"

namespace korvane {
namespace {

QString Text(std::string_view utf8) { return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size())); }

QLabel* LineLabel(QWidget* parent) {
  auto* label = new QLabel(parent);
  label->setTextFormat(Qt::PlainText);
  label->setWordWrap(true);
  label->setTextInteractionFlags(Qt::TextSelectableByMouse);
  return label;
}

}  // namespace

FirmwareListDialog::FirmwareListDialog(QWidget* parent, ListSource source, ListContext context,
                                       BackgroundWork& background)
    // The wake comes on the worker's thread: it only queues Delivered for this thread.
    // It is never called once the list is closed, which the destructor does first.
    : QDialog(parent),
      list_(std::move(source), std::move(context), background,
            [this] { QMetaObject::invokeMethod(this, [this] { Delivered(); }, Qt::QueuedConnection); }) {
  setWindowTitle(Text(kFirmwareListCaption));
  setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                 Qt::WindowCloseButtonHint);
  setFont(DialogFont());

  auto* intro = LineLabel(this);
  intro->setText(Text(kFirmwareListIntro));
  rows_ = new QTreeWidget(this);
  rows_->setColumnCount(3);
  rows_->setHeaderLabels({Text(kVersionHeading), Text(kReleasedHeading), Text(kMarksHeading)});
  rows_->setRootIsDecorated(false);
  rows_->setUniformRowHeights(true);
  rows_->setSelectionMode(QAbstractItemView::SingleSelection);
  rows_->setAllColumnsShowFocus(true);
  rows_->header()->setStretchLastSection(true);
  rows_->setMinimumHeight(120);
  auto* notesHeading = new QLabel(Text(kNotesHeading), this);
  notes_ = new QPlainTextEdit(this);
  notes_->setReadOnly(true);
  notes_->setMinimumHeight(90);
  origin_ = LineLabel(this);
  message_ = LineLabel(this);

  auto* buttons = new QDialogButtonBox(this);
  use_ = buttons->addButton(Text(kUseFirmwareButton), QDialogButtonBox::AcceptRole);
  cancel_ = buttons->addButton(Text(kCancelButton), QDialogButtonBox::RejectRole);
  use_->setDefault(true);
  // The dialog closes on Use only once the file has come and passed its checks.
  connect(use_, &QPushButton::clicked, this, &FirmwareListDialog::Use);
  connect(cancel_, &QPushButton::clicked, this, &QDialog::reject);
  connect(rows_, &QTreeWidget::itemSelectionChanged, this, [this] {
    ShowNotes();
    use_->setEnabled(list_.CanTake(static_cast<std::size_t>(SelectedRow())));
  });
  connect(rows_, &QTreeWidget::itemActivated, this, [this] { Use(); });

  auto* layout = new QVBoxLayout(this);
  layout->addWidget(intro);
  layout->addWidget(rows_, 2);
  layout->addWidget(notesHeading);
  layout->addWidget(notes_, 1);
  layout->addWidget(origin_);
  layout->addWidget(message_);
  layout->addWidget(buttons);
  resize(560, 440);
  ShowState();
}

FirmwareListDialog::~FirmwareListDialog() { list_.Close(); }

void FirmwareListDialog::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  if (started_) return;
  started_ = true;
  list_.Start();
  ShowState();
}

int FirmwareListDialog::SelectedRow() const {
  const QList<QTreeWidgetItem*> selected = rows_->selectedItems();
  return selected.isEmpty() ? -1 : rows_->indexOfTopLevelItem(selected.front());
}

void FirmwareListDialog::Use() {
  const int row = SelectedRow();
  if (row < 0) return;
  list_.Take(static_cast<std::size_t>(row));
  ShowState();
}

void FirmwareListDialog::Delivered() {
  if (!list_.Deliver()) return;
  if (list_.Phase() == ListPhase::Taken) {
    taken_ = list_.TakeFirmware();
    accept();
    return;
  }
  ShowState();
}

void FirmwareListDialog::ShowState() {
  const std::vector<FirmwareRow>& rows = list_.Rows();
  if (rows.size() != shownRows_) {
    rows_->clear();
    for (const FirmwareRow& row : rows) {
      auto* item = new QTreeWidgetItem(rows_, {Text(row.version), Text(row.released), Text(MarksText(row))});
      if (row.onCharger) {
        QFont bold = item->font(0);
        bold.setBold(true);
        for (int column = 0; column < 3; ++column) item->setFont(column, bold);
      }
    }
    shownRows_ = rows.size();
    for (int column = 0; column < 2; ++column) {
      rows_->resizeColumnToContents(column);
      rows_->setColumnWidth(column, rows_->columnWidth(column) + 16);  // room between the columns
    }
    if (!rows.empty()) rows_->setCurrentItem(rows_->topLevelItem(0));  // the newest
  }
  rows_->setEnabled(!list_.Busy());
  use_->setEnabled(SelectedRow() >= 0 && list_.CanTake(static_cast<std::size_t>(SelectedRow())));
  origin_->setText(Text(list_.OriginLine()));
  message_->setText(Text(list_.MessageLine()));
  ShowNotes();
}

void FirmwareListDialog::ShowNotes() {
  const int row = SelectedRow();
  notes_->setPlainText(row < 0 ? QString() : Text(NotesText(list_.Rows()[static_cast<std::size_t>(row)])));
}

}  // namespace korvane
