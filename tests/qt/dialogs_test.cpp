// The modal boxes of the Qt window system: the message box and the file
// requester (how its arguments become the dialog's state, and what it gives
// back), plus the desktop and mouse queries.
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QHeaderView>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QTreeView>
#include <cstdlib>
#include <fstream>

#include "app/menu_commands.h"
#include "picture/source_picture.h"
#include "platform/desktop.h"
#include "platform/qt/requesters.h"
#include "tests/qt/qt_support.h"

using namespace s3d;

namespace {

// The program's own pattern list.
const char* const kProgramPatterns = kPictureFilePatterns;

// Runs `inspect` on the modal widget once it is up, then closes it through
// `finish`; the call that opened it returns after that.
void whenModal(std::function<void(QWidget*)> inspect) {
  // Must be called before the box is opened, since the opening call blocks: the timer fires inside
  // the box's own event loop. `inspect` has to close the box itself, or that call does not return.
  // What it captures by reference must live until then.
  QTimer::singleShot(0, [inspect] {
    QWidget* modal = nullptr;
    // The assignment inside the condition is intended: it keeps the widget that ended the wait.
    waitFor([&] { return (modal = QApplication::activeModalWidget()) != nullptr; });
    inspect(modal);
  });
}

using DialogTest = QtTest;

TEST(RequesterArgumentsTest, DefaultFileSplitsIntoFolderAndPresetName) {
  struct Case {
    const char* defaultFile;
    const char* folder;
    const char* name;
  };
  // Doubled slashes inside the folder stay as they are, a file in the root keeps "/" as its
  // folder, and text without a slash is all name.
  const Case cases[] = {
      {"/home/u/pics//TESTGFX/XXXDEMO.png", "/home/u/pics//TESTGFX", "XXXDEMO.png"},
      {"/XXXDEMO.png", "/", "XXXDEMO.png"},
      {"XXXDEMO.png", "", "XXXDEMO.png"},
      {"/pics/", "/pics", ""},
      {"", "", ""},
      {"/pics/a\tb.png", "/pics", ""},
      {"/pics/what?.png", "/pics", ""},
      {"/pics/a:b", "/pics", ""},
      {"/pics/a\\b", "/pics", ""},
      {"/pics/\"q\"", "/pics", ""},
      {"/pics/a*", "/pics", ""},
      {"/pics/<a>", "/pics", ""},
      {"/pics/a|b", "/pics", ""},
      {"/pics/plain name (2).jpeg", "/pics", "plain name (2).jpeg"},
      {"/pics/caf\xc3\xa9.png", "/pics", "caf\xc3\xa9.png"},
  };
  for (const Case& c : cases) {
    const RequesterStart s = splitDefaultFile(c.defaultFile);
    EXPECT_EQ(s.folder, c.folder) << c.defaultFile;
    EXPECT_EQ(s.name, c.name) << c.defaultFile;
  }
}

TEST(RequesterArgumentsTest, PatternListBecomesNameFiltersInOrder) {
  // Other tests here pick entries by their place in this list, so "(*.png)" has to stay at index 4
  // and "(*.BMP)" at 5.
  EXPECT_EQ(requesterNameFilters(kProgramPatterns),
            (std::vector<std::string>{"IMAGEFILES (*)", "(*.TIFF)", "(*.JPG)", "(*.JPEG)", "(*.png)", "(*.BMP)"}));
  struct Case {
    const char* patterns;
    std::vector<std::string> filters;
  };
  // The text comes in pairs of label and patterns. Patterns are added in brackets unless the label
  // already ends with the same ones, in whatever case: "Shots (*.PNG)" stays, "Shots (*.gif)" gets
  // " (*.png)" behind it. "*.*" and an empty pattern both become "*", and a last label without a
  // partner, such as "Odd", is dropped.
  const Case cases[] = {
      {"", {}},
      {"Pictures|*.png;*.bmp", {"Pictures (*.png *.bmp)"}},
      {"All|*.*|Odd", {"All (*)"}},
      {"|*.png", {"(*.png)"}},
      {"Shots (*.PNG)|*.png", {"Shots (*.PNG)"}},
      {"Shots (*.gif)|*.png", {"Shots (*.gif) (*.png)"}},
      {"(*.png|*.png", {"(*.png (*.png)"}},
      {"Any|", {"Any (*)"}},
  };
  for (const Case& c : cases) EXPECT_EQ(requesterNameFilters(c.patterns), c.filters) << c.patterns;
}

TEST_F(DialogTest, RequesterDialogStartsFromItsArguments) {
  QTemporaryDir folder;
  ASSERT_TRUE(folder.isValid());
  // encodeName gives the path as the bytes the file system uses, the form in which the requester
  // takes and returns paths.
  const std::string defaultFile = QFile::encodeName(folder.path()).toStdString() + "/XXXDEMO.png";
  QFileDialog dialog;
  setUpRequester(dialog, "LOAD SOURCE-PICTURE", defaultFile, kProgramPatterns, 0);
  EXPECT_EQ(dialog.windowTitle(), "LOAD SOURCE-PICTURE");
  // Qt's own dialog is needed for the findChild calls below; a native one would not offer these
  // widgets.
  EXPECT_TRUE(dialog.testOption(QFileDialog::DontUseNativeDialog));
  // AnyFile lets the user enter a name that does not exist yet.
  EXPECT_EQ(dialog.fileMode(), QFileDialog::AnyFile);
  EXPECT_EQ(dialog.acceptMode(), QFileDialog::AcceptOpen);
  EXPECT_EQ(dialog.windowModality(), Qt::ApplicationModal);
  // Canonical paths are compared because the temporary folder may be reached through a symbolic
  // link.
  EXPECT_EQ(QDir(dialog.directory()).canonicalPath(), QDir(folder.path()).canonicalPath());
  // This is the object name Qt gives the field inside its own dialog, as are "fileTypeCombo" and
  // "treeView".
  auto* name = dialog.findChild<QLineEdit*>("fileNameEdit");
  ASSERT_NE(name, nullptr);
  EXPECT_EQ(name->text(), "XXXDEMO.png");
  EXPECT_EQ(dialog.nameFilters().size(), 6);
  EXPECT_EQ(dialog.selectedNameFilter(), "IMAGEFILES (*)");

  // The entries the user sees read exactly as the pattern list gives them.
  auto* types = dialog.findChild<QComboBox*>("fileTypeCombo");
  ASSERT_NE(types, nullptr);
  QStringList shown;
  for (int i = 0; i < types->count(); ++i) shown << types->itemText(i);
  EXPECT_EQ(shown, (QStringList{"IMAGEFILES (*)", "(*.TIFF)", "(*.JPG)", "(*.JPEG)", "(*.png)", "(*.BMP)"}));

  // What Qt itself reads from the selected entry: every file, dot or not.
  auto* model = dialog.findChild<QFileSystemModel*>();
  ASSERT_NE(model, nullptr);
  EXPECT_EQ(model->nameFilters(), QStringList{"*"});
  EXPECT_TRUE(QDir::match(model->nameFilters(), "README"));
}

// The files each entry lists, whatever the case of their names.
TEST_F(DialogTest, RequesterEntriesMatchWithoutRegardToCase) {
  QTemporaryDir folder;
  ASSERT_TRUE(folder.isValid());
  for (const char* name : {"a.tiff", "b.TIFF", "c.Tiff", "d.jpg", "e.JPG", "f.png", "g.PNG", "h.bmp", "README"}) {
    QFile file(folder.path() + "/" + name);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  }
  QFileDialog dialog;
  setUpRequester(dialog, "t", QFile::encodeName(folder.path()).toStdString() + "/a.tiff", kProgramPatterns, 0);
  auto* model = dialog.findChild<QFileSystemModel*>();
  ASSERT_NE(model, nullptr);
  const QModelIndex root = model->index(folder.path());
  const struct {
    // Zero-based place in the program's pattern list. Entry 3, "(*.JPEG)", has no row, as no file
    // here has that ending.
    int entry;
    QStringList files;
  } cases[] = {
      {0, {"README", "a.tiff", "b.TIFF", "c.Tiff", "d.jpg", "e.JPG", "f.png", "g.PNG", "h.bmp"}},
      {1, {"a.tiff", "b.TIFF", "c.Tiff"}},
      {2, {"d.jpg", "e.JPG"}},
      {4, {"f.png", "g.PNG"}},
      {5, {"h.bmp"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.entry);
    dialog.selectNameFilter(dialog.nameFilters().at(c.entry));
    QStringList listed;
    // QFileSystemModel reads folders in the background and filters later, so the list is polled
    // until it agrees. On a timeout the message shows what was listed last.
    ASSERT_TRUE(waitFor([&] {
      listed.clear();
      for (int row = 0; row < model->rowCount(root); ++row) listed << model->index(row, 0, root).data().toString();
      // QString order puts capitals first, which is why "README" leads the expected list.
      listed.sort();
      return listed == c.files;
    })) << listed.join(", ").toStdString();
  }
}

TEST_F(DialogTest, RequesterOpensWideEnoughToReadItsColumns) {
  QTemporaryDir folder;
  QFile file(folder.path() + "/a picture with a rather long name of its own.png");
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.close();
  QFileDialog dialog;
  // The preset name differs from the file's, so the long name is seen in the list alone.
  setUpRequester(dialog, "t", QFile::encodeName(folder.path()).toStdString() + "/x.png", kProgramPatterns, 0);
  // The columns exist in the detail view, not in the plain list.
  dialog.setViewMode(QFileDialog::Detail);
  // show() instead of exec(): the test goes on running and drives the events itself.
  dialog.show();
  auto* view = dialog.findChild<QTreeView*>("treeView");
  ASSERT_NE(view, nullptr);
  ASSERT_TRUE(waitFor([&] { return view->isVisible() && view->model()->rowCount(view->rootIndex()) > 0; }));
  // Lets layout and resize events still waiting take effect before widths are measured.
  QCoreApplication::processEvents();
  // Every column (name, size, type, date) lies inside the view, each wide
  // enough for its heading and its contents (nothing cut short).
  const QHeaderView* header = view->header();
  ASSERT_GE(header->count(), 4);

  for (int i = 0; i < header->count(); ++i) {
    if (header->isSectionHidden(i)) continue;
    SCOPED_TRACE(i);
    const QString heading = view->model()->headerData(i, Qt::Horizontal).toString();
    EXPECT_GE(header->sectionSize(i), header->fontMetrics().horizontalAdvance(heading));
    for (int row = 0; row < view->model()->rowCount(view->rootIndex()); ++row) {
      const QModelIndex cell = view->model()->index(row, i, view->rootIndex());
      EXPECT_GE(header->sectionSize(i), view->sizeHintForIndex(cell).width()) << cell.data().toString().toStdString();
    }
    // The column's right edge, its left position plus its width, may not pass the visible area, or
    // the user would have to scroll.
    EXPECT_LE(header->sectionViewportPosition(i) + header->sectionSize(i), view->viewport()->width());
  }
  EXPECT_EQ(dialog.windowModality(), Qt::ApplicationModal);
  dialog.hide();
}

TEST_F(DialogTest, RequesterPositionSelectsAnEntry) {
  struct Case {
    int position;
    const char* selected;
  };
  // Positions count from 0. One past the last entry (6) and a negative one (-1) both fall back to
  // the first.
  const Case cases[] = {{4, "(*.png)"}, {5, "(*.BMP)"}, {6, "IMAGEFILES (*)"}, {-1, "IMAGEFILES (*)"}};
  for (const Case& c : cases) {
    QFileDialog dialog;
    setUpRequester(dialog, "t", "x.png", kProgramPatterns, c.position);
    EXPECT_EQ(dialog.selectedNameFilter(), c.selected) << c.position;
  }
}

TEST_F(DialogTest, BadPresetNameLeavesTheNameFieldEmpty) {
  QTemporaryDir folder;
  QFileDialog dialog;
  setUpRequester(dialog, "t", QFile::encodeName(folder.path()).toStdString() + "/bad?name.png",
                 kProgramPatterns, 0);
  // Only the name is given up for its question mark; the dialog still opens in the folder, as the
  // next check shows.
  EXPECT_EQ(dialog.findChild<QLineEdit*>("fileNameEdit")->text(), "");
  EXPECT_EQ(QDir(dialog.directory()).canonicalPath(), QDir(folder.path()).canonicalPath());
}

// The file itself may be missing, its folder may not. Empty text has no folder and fails too.
TEST(RequesterArgumentsTest, ChosenFileNeedsAnExistingFolderOnly) {
  QTemporaryDir folder;
  const std::string base = QFile::encodeName(folder.path()).toStdString();
  EXPECT_TRUE(chosenFolderExists(base + "/missing.png"));
  EXPECT_FALSE(chosenFolderExists(base + "/missing/x.png"));
  EXPECT_FALSE(chosenFolderExists(""));
}

TEST_F(DialogTest, RequesterGivesTheTypedPathAndKeepsTheCurrentDirectory) {
  QTemporaryDir folder;
  const QString before = QDir::currentPath();
  const WindowId w = openWindow(0, 0, 200, 150, "S3D-SourceWindow");
  // Absolute, so it wins over the "/tmp" the requester is started with below.
  const QString typed = folder.path() + "/not-there-yet.png";
  QWidget* owner = nullptr;
  whenModal([&](QWidget* modal) {
    owner = modal->parentWidget();
    auto* dialog = qobject_cast<QFileDialog*>(modal);
    ASSERT_NE(dialog, nullptr);
    QDir::setCurrent(folder.path());  // whatever happens inside, the old one comes back
    dialog->findChild<QLineEdit*>("fileNameEdit")->setText(typed);
    // accept() is protected in QFileDialog, so it is called by name. The direct connection runs it
    // at once, before this function returns.
    QMetaObject::invokeMethod(dialog, "accept", Qt::DirectConnection);
  });
  const std::string chosen = openFileRequester("LOAD SOURCE-PICTURE", "/tmp/x.png", kProgramPatterns, 0);
  EXPECT_EQ(chosen, QFile::encodeName(typed).toStdString());
  EXPECT_EQ(QDir::currentPath(), before);
  // The requester is given no window; it has to find the open one and take its frame as parent.
  EXPECT_EQ(owner, qtWindow(w)->frame);
}

TEST_F(DialogTest, RequesterRefusesAMissingFolderAndCancelGivesEmptyText) {
  QTemporaryDir folder;
  bool refused = false;
  whenModal([&](QWidget* modal) {
    auto* dialog = qobject_cast<QFileDialog*>(modal);
    ASSERT_NE(dialog, nullptr);
    dialog->findChild<QLineEdit*>("fileNameEdit")->setText(folder.path() + "/missing/x.png");
    // Queued before accept() is invoked, because that call blocks in the warning's loop until the
    // warning is closed.
    whenModal([&](QWidget* warning) {
      refused = qobject_cast<QMessageBox*>(warning) != nullptr;
      warning->close();
    });
    QMetaObject::invokeMethod(dialog, "accept", Qt::DirectConnection);  // the warning's own loop runs, the dialog stays open
    EXPECT_TRUE(dialog->isVisible());
    // Ends the dialog without a choice, which is what makes the requester return empty text.
    dialog->reject();
  });
  EXPECT_EQ(openFileRequester("t", "", kProgramPatterns, 0), "");
  // Without this, the test would also pass if no warning had come up at all.
  EXPECT_TRUE(refused);
}

TEST_F(DialogTest, MessageBoxHasTitleTextAndOneOkButton) {
  const WindowId w = openWindow(0, 0, 200, 150, "S3D-SourceWindow");
  QString title, text;
  QWidget* owner = nullptr;
  int buttons = -1;
  whenModal([&](QWidget* modal) {
    auto* box = qobject_cast<QMessageBox*>(modal);
    ASSERT_NE(box, nullptr);
    title = box->windowTitle();
    text = box->text();
    owner = box->parentWidget();
    buttons = box->buttons().size();
    EXPECT_EQ(box->standardButton(box->buttons().value(0)), QMessageBox::Ok);
    // Plain text matters for paths: Qt could take the "<b>" in the message below for markup and
    // swallow it.
    EXPECT_EQ(box->textFormat(), Qt::PlainText);
    box->button(QMessageBox::Ok)->click();
  });
  // An answer of 1 stands for OK, the box's one button.
  EXPECT_EQ(messageBox("S3D: Info", "Can not find:\n/a/<b>.png\nProgram will continue", 0), 1);
  EXPECT_EQ(title, "S3D: Info");
  EXPECT_EQ(text, "Can not find:\n/a/<b>.png\nProgram will continue");
  EXPECT_EQ(buttons, 1);
  EXPECT_EQ(owner, qtWindow(w)->frame);
}

TEST_F(DialogTest, MessageBoxWithoutAWindowHasNoOwner) {
  bool seen = false;
  QWidget* owner = nullptr;
  whenModal([&](QWidget* modal) {
    // `owner` starts out null, so this flag is needed to tell a box without a parent from a box
    // that was not seen.
    seen = true;
    owner = modal->parentWidget();
    modal->close();
  });
  messageBox("S3D: Info", "Can not init Mouse!", 0);
  EXPECT_TRUE(seen);
  EXPECT_EQ(owner, nullptr);
}

// A refused picture: the program's box on the real window system carries
// its three lines and, below them, why the file was refused, for a
// user who started from a menu and has no console.
TEST_F(DialogTest, RefusedPictureBoxEndsWithTheReason) {
  QTemporaryDir folder;
  ASSERT_TRUE(folder.isValid());
  const std::string dir = folder.path().toStdString();
  {
    std::ofstream notes(dir + "/fake.png");
    notes << "not a picture\n";
  }
  // A folder with a picture's ending: the name alone must not decide the reason.
  ASSERT_TRUE(QDir(folder.path()).mkdir("folder.png"));
  const struct {
    const char* name;
    const char* reason;
  } cases[] = {
      {"fake.png", "not a BMP, JPEG, TIFF or PNG picture"},
      {"folder.png", "not a file"},
      {"missing.png", "no such file"},
  };
  registerDecoders();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = dir + "/" + c.name;
    std::vector<QString> texts;
    // The refusal, then "Can not create gfx", each closed with its OK.
    std::function<void(QWidget*)> answer = [&](QWidget* modal) {
      auto* box = qobject_cast<QMessageBox*>(modal);
      ASSERT_NE(box, nullptr);
      texts.push_back(box->text());
      // The next wait is queued before the click, as the second box blocks inside
      // loadSourcePicture once this one has closed. At two texts the chain ends.
      if (texts.size() < 2) whenModal(answer);
      box->button(QMessageBox::Ok)->click();
    };
    whenModal(answer);
    loadSourcePicture(path);
    // Stops here if a box is missing, before the texts are read by index.
    ASSERT_EQ(texts.size(), 2u);
    EXPECT_EQ(texts[0].toStdString(), "Can not find:\n" + path + "\nProgram will continue\nReason: " + c.reason);
    EXPECT_EQ(texts[1], "Can not create gfx");
  }
}

TEST(DesktopTest, SizesAreThoseOfTheLastExamination) {
  // Desktop sizes are kept between calls, so an earlier test's examination has to be dropped
  // first.
  releaseDesktopLibrary();
  EXPECT_EQ(desktopWidth(0), 0) << "nothing read yet";
  ASSERT_GE(examineDesktops(), 1);
  EXPECT_GT(desktopWidth(0), 0);
  releaseDesktopLibrary();
  EXPECT_EQ(desktopHeight(0), 0) << "forgotten with the library";
}

}  // namespace
