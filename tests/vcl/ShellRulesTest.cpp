// The application title's rule and the starter's window-state request, as tables.
#include <QTest>

#include "VclTestMain.h"
#include "vcl/ProgramTitle.h"
#include "vcl/ShowCommand.h"

Q_DECLARE_METATYPE(vcl::TShowCommand)

class ShellRulesTest : public QObject {
  Q_OBJECT

 private Q_SLOTS:
  void TitleFollowsProgramFileName_data() {
    QTest::addColumn<QString>("programFile");
    QTest::addColumn<QString>("title");
    QTest::newRow("Windows program file") << "C:\\TOOLS\\VBATEST.EXE"
                                          << "Vbatest";
    QTest::newRow("Linux program file") << "/usr/bin/vbatest"
                                        << "vbatest";
    QTest::newRow("first character kept as it is") << "/opt/vBaTest"
                                                   << "vbatest";
    QTest::newRow("cut at the first dot") << "/x/My.Tool.exe"
                                          << "My";
    QTest::newRow("dot in a folder name") << "/a.b/Tool"
                                          << "Tool";
    QTest::newRow("mixed separators") << "C:\\dir/sub\\ŠKODA.exe"
                                      << "Škoda";
    QTest::newRow("single character") << "/bin/X.exe"
                                      << "X";
    QTest::newRow("name starts with a dot") << "/home/u/.hidden"
                                            << "";
  }
  void TitleFollowsProgramFileName() {
    QFETCH(QString, programFile);
    QFETCH(QString, title);
    QCOMPARE(vcl::ProgramTitle(programFile), title);
  }

  void ShowCommandFromStarter_data() {
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<vcl::TShowCommand>("command");
    using vcl::TShowCommand;
    QTest::newRow("no request") << QStringList{"vbatest"} << TShowCommand::Normal;
    QTest::newRow("iconic") << QStringList{"vbatest", "-iconic"} << TShowCommand::Minimized;
    QTest::newRow("maximized") << QStringList{"vbatest", "-maximized"} << TShowCommand::Maximized;
    QTest::newRow("double dash") << QStringList{"vbatest", "--maximized"}
                                 << TShowCommand::Maximized;
    QTest::newRow("last request wins")
        << QStringList{"vbatest", "-maximized", "-iconic"} << TShowCommand::Minimized;
    QTest::newRow("program name is no request") << QStringList{"-iconic"} << TShowCommand::Normal;
    QTest::newRow("other words ignored")
        << QStringList{"vbatest", "-maximised", "iconic", "a.dwg"} << TShowCommand::Normal;
  }
  void ShowCommandFromStarter() {
    QFETCH(QStringList, arguments);
    QFETCH(vcl::TShowCommand, command);
    QCOMPARE(vcl::StartupShowCommand(arguments), command);
  }
};

VCL_TEST_MAIN(ShellRulesTest)
#include "ShellRulesTest.moc"
