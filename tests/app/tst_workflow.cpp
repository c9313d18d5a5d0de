// Whole operator workflows in the real window, against the simulated board (a 2 KB
// AT89C2051, freshly erased) inside the program, as --simulate runs it.
#include "app_rig.h"
#include "job_record.h"
#include "production.h"
#include "port_map.h"
#include "serial_ports.h"
#include "simulated_port.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <functional>

using namespace brindle;
using namespace brindle::app;

namespace {

// The simulated board's port, recording the command letters it is sent (block data left out,
// runs of "T" folded into one); onCommand runs as each letter goes out.
class RecordingPort : public board::SimulatedPort {
public:
    using SimulatedPort::SimulatedPort;
    QByteArray wire;
    std::function<void(char)> onCommand;

    void output(std::string_view text) override
    {
        if (text.size() == 1 && !(text == "T" && wire.endsWith('T')))
            wire += text[0];
        if (text.size() == 1 && onCommand)
            onCommand(text[0]);
        SimulatedPort::output(text);
    }
};

board::BoardOptions boardOptions()
{
    board::BoardOptions options;
    options.chip = "AT89C2051";
    return options;
}

struct BoardRig {
    explicit BoardRig(const board::BoardOptions& options = boardOptions()) : port(options) {}
    QString device = QString::fromLatin1(board::SimulatedPort::kDeviceName);
    RecordingPort port;
    ScriptedOperator op;
    Form1 form{port, op, {device, QString()}};
    QTemporaryDir dir;

    // LOAD of a copy of the example program (a test may delete it), or of the given file.
    void load(QString path = {})
    {
        if (path.isEmpty())
            QFile::copy(BRINDLE_EXAMPLES_DIR "/blink.hex", path = dir.filePath("blink.hex"));
        op.files.push_back(path);
        form.Load_Click();
    }
    QByteArray image() const { return QByteArray(reinterpret_cast<const char*>(form.codeBuffer.data()), 65536); }

    // --log into the rig's folder, and the entries written so far (a line left unfinished
    // shows as an entry of its own).
    std::unique_ptr<station::JobRecord> record;
    bool startRecord()
    {
        record = std::make_unique<station::JobRecord>(dir.filePath("flash.log"), "brindle", "9.9");
        form.setJobRecord(record.get());
        return !record->open();
    }
    QList<QJsonObject> entries() const
    {
        QFile file(dir.filePath("flash.log"));
        const QList<QByteArray> lines = file.open(QIODevice::ReadOnly) ? file.readAll().split('\n') : QList<QByteArray>{"none"};
        QList<QJsonObject> list;
        for (const QByteArray& line : lines.mid(0, lines.size() - 1))
            list << QJsonDocument::fromJson(line).object();
        if (!lines.last().isEmpty())
            list << QJsonObject{{"unfinished", QString(lines.last())}};
        return list;
    }
};

} // namespace

class TestWorkflow : public QObject {
    Q_OBJECT
private slots:
    void autoRunsTheTickedSteps_data()
    {
        QTest::addColumn<bool>("everyStep");
        QTest::addColumn<QByteArray>("wire");
        // Each step identifies the chip first; blink is shorter than the chip: "Z".
        QTest::newRow("start-up defaults") << false << QByteArray("ISIWZ");
        QTest::newRow("every step") << true << QByteArray("ISINIWZIRTIABC");
    }
    void autoRunsTheTickedSteps()
    {
        QFETCH(bool, everyStep);
        QFETCH(QByteArray, wire);
        BoardRig rig;
        Form1& f = rig.form;
        rig.load();
        f.Verify_Click(); // the chip is still erased
        QCOMPARE(f.Label4->text(), QStringLiteral("Verify Error !"));
        QVERIFY(f.MSFG->cells().isMarked(1, 1));
        f.Fillchk->setChecked(false);
        if (everyStep)
            for (QCheckBox* box : {f.Blank_chk, f.Verify_chk, f.Lockchk, f.Lb1chk, f.Lb2chk, f.Lb3chk})
                box->setChecked(true);
        rig.port.wire.clear();
        f.auto_Click();
        QCOMPARE(rig.port.wire, wire);
        QCOMPARE(f.Label4->text(), everyStep ? QStringLiteral("Verify OK !") : QStringLiteral("Write OK !"));
        QCOMPARE(rig.op.dialogs.size(), std::size_t(1)); // the reload asked nothing
        QVERIFY(f.Fillchk->isChecked() && !f.autoReload);
        QVERIFY(!f.MSFG->cells().isMarked(1, 1)); // cleared by the reload
        if (!everyStep) {
            f.Verify_Click();
            QCOMPARE(f.Label4->text(), QStringLiteral("Verify OK !"));
        }
    }

    void autoSendsNothingWithoutAnImage_data()
    {
        QTest::addColumn<bool>("loadFirst");
        QTest::newRow("no file yet, dialog cancelled") << false;
        QTest::newRow("loaded file deleted") << true;
    }
    void autoSendsNothingWithoutAnImage()
    {
        QFETCH(bool, loadFirst);
        BoardRig rig;
        if (loadFirst) {
            rig.load();
            QVERIFY(QFile::remove(rig.form.hexFileName));
        }
        rig.form.auto_Click();
        QVERIFY(rig.port.wire.isEmpty());
        QVERIFY(!rig.form.loadAccepted);
        QCOMPARE(rig.op.dialogs.size(), std::size_t(1));
        QCOMPARE(rig.op.boxes.size(), qsizetype(loadFirst ? 1 : 0));
        QVERIFY(!loadFirst || rig.op.boxes[0].contains(QStringLiteral("blink.hex")));
    }

    // A programmed chip is READ and SAVEd, and the file loads back to the same image. Then a
    // WRITE without ERASE fails in the last of its three blocks (55 over blink's 60 at 0040):
    // the board's "w" in place of the further-block request is the status, no "Z" follows,
    // and VERIFY and LOCK still run.
    void programmedChipReadsBackAndRefusesAnUnerasedWrite()
    {
        BoardRig rig;
        Form1& f = rig.form;
        rig.load();
        const QByteArray programmed = rig.image();
        f.auto_Click();
        QVERIFY(f.findChild<QRadioButton*>("AT89C2051")->isChecked());
        f.buffer_initial();
        f.Read_Click();
        QCOMPARE(f.Label4->text(), QStringLiteral("Read OK !"));
        rig.op.files.push_back(rig.dir.filePath("chip.hex"));
        f.Save_Click();
        f.buffer_initial();
        rig.load(rig.dir.filePath("chip.hex"));
        QCOMPARE(f.loadedEnd, 2048);
        QCOMPARE(rig.image(), programmed);

        QVERIFY(writeFile(rig.dir.filePath("other.hex"), hexRecord(0, programmed.left(0x40)) + hexRecord(0x40, "\x55")));
        rig.load(rig.dir.filePath("other.hex"));
        for (QCheckBox* box : {f.Erase_chk, f.Verify_chk, f.Lockchk, f.Lb1chk})
            box->setChecked(box != f.Erase_chk);
        rig.port.wire.clear();
        f.auto_Click();
        QCOMPARE(rig.port.wire, QByteArray("IWIRTIA"));
        QCOMPARE((QStringList{f.Label3->text(), f.Label4->text()}), (QStringList{"Write Error !", "Verify Error !"}));
        QCOMPARE(rig.op.boxes, (QStringList{"Write ERROR\n\nThe board refused block 0040H (\"w\"): the chip may not be erased.", "Vefify ERROR\n\n93 bytes differ, the first at 0040H: grid \"55\", chip \"40\"."}));
        const auto tip = [&](int row, int column) { return f.MSFG->cells().data(f.MSFG->cells().index(row - 1, column - 1), Qt::ToolTipRole); };
        QCOMPARE(tip(5, 1).toString(), QStringLiteral("Chip: 40"));
        QVERIFY(tip(1, 1).isNull()); // the same on the chip: no tip
    }

    // --log: each AUTO step and each button leaves one whole line naming the chip, the file
    // and the image range it sent or compared.
    void recordNamesChipFileAndImage()
    {
        BoardRig rig;
        QVERIFY(rig.startRecord());
        rig.load();
        rig.form.auto_Click();   // erase, write
        rig.form.Verify_Click(); // the whole chip against the grid
        rig.form.Read_Click();   // the grid no longer shows the file
        rig.form.Verify_Click();
        const QList<QJsonObject> entries = rig.entries();
        QStringList steps;
        for (const QJsonObject& entry : entries) {
            steps << entry["step"].toString();
            QCOMPARE(entry["chip"].toString(), QStringLiteral("AT89C2051"));
            QCOMPARE(entry["result"].toString(), QStringLiteral("ok"));
        }
        QCOMPARE(steps, (QStringList{"erase", "write", "verify", "read", "verify"}));
        const QJsonObject write = entries[1];
        QCOMPARE(write["file"].toString(), rig.dir.filePath("blink.hex")); // its hash: the CLI's tests, one helper
        QCOMPARE(write["imageBytes"].toInt(), 160);
        // blink's 160 bytes as the board received them (by Python's zlib.crc32).
        QCOMPARE(write["imageCrc32"].toString(), QStringLiteral("1D1A2E37"));
        QCOMPARE(entries[2]["imageBytes"].toInt(), 2048);
        QVERIFY(entries[4]["file"].isNull());
    }

    // "Serial port…" from the port frame's context menu maps a button to another device until
    // the window closes: the operations then go there, the button's tooltip names it, and the
    // title and the log are left as they were. Mapping it back reaches the board again.
    void portChoiceMapsTheButton()
    {
        RecordingPort board{boardOptions()};
        const QString simulated = QString::fromLatin1(board::SimulatedPort::kDeviceName);
        const QString missing = QStringLiteral("/nonexistent/brindle-port");
        PortMap map(board, {simulated, QString()}, [](const QString& device) { return platform::makeSystemPort({device, device}); });
        ScriptedOperator op;
        Form1 form(map, op, map.devices());
        form.setPortMap(&map, [simulated] { return systemSerialPorts(simulated); });
        for (QWidget* widget : std::initializer_list<QWidget*>{form.Frame2, form.Option1, form.Option2}) {
            QCOMPARE(widget->contextMenuPolicy(), Qt::ActionsContextMenu);
            QVERIFY(widget->actions().contains(form.portAction));
        }
        QCOMPARE(form.portAction->text(), QString::fromUtf8("Serial port…"));
        const QString title = form.windowTitle(), log = form.Label4->text();

        op.portChoices.push_back(std::array<QString, 2>{missing, QStringLiteral("COM7")});
        form.portAction->trigger();
        QCOMPARE(op.offeredMappings.back(), (std::array<QString, 2>{simulated, QString()}));
        QVERIFY(!op.offeredPorts.empty());
        QCOMPARE(op.offeredPorts.front().device, simulated); // then the system's, as ports lists them
        QCOMPARE(form.Option1->toolTip(), "COM1: " + missing);
        QCOMPARE(form.Option2->toolTip(), QStringLiteral("COM2: COM7"));
        QCOMPARE(form.windowTitle(), title);
        QCOMPARE(form.Label4->text(), log);
        form.Reset_Click();
        QVERIFY2(op.boxes.size() == 1 && op.boxes.first().contains(missing), qPrintable(op.boxes.join("\n")));
        QVERIFY(board.wire.isEmpty());

        op.portChoices.push_back(std::array<QString, 2>{simulated, QStringLiteral("COM7")});
        form.portAction->trigger();
        QCOMPARE(op.offeredMappings.back(), (std::array<QString, 2>{missing, QStringLiteral("COM7")}));
        QCOMPARE(form.Option1->toolTip(), "COM1: " + simulated);
        form.Reset_Click();
        QCOMPARE(board.wire, QByteArray("I"));
        QCOMPARE(op.boxes.size(), 1);

        form.portAction->trigger(); // cancelled: nothing changes
        QCOMPARE(form.Option1->toolTip(), "COM1: " + simulated);
        QCOMPARE(form.Option2->toolTip(), QStringLiteral("COM2: COM7"));
    }

    // A file named on the command line or dropped on the window (one file only) is loaded as
    // LOAD would load it (title, grid, log), and AUTO then reloads it without a dialog and writes it.
    void fileOpenedWithoutTheDialogIsLoad_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("command line") << "open";
        QTest::newRow("dropped on the window") << "drop";
    }
    void fileOpenedWithoutTheDialogIsLoad()
    {
        QFETCH(QString, how);
        BoardRig loaded, opened;
        loaded.load();
        const QString path = opened.dir.filePath("blink.hex");
        QVERIFY(QFile::copy(BRINDLE_EXAMPLES_DIR "/blink.hex", path));
        if (how == "open") {
            // Relative to the current folder, as a shell gives it.
            const QString previous = QDir::currentPath();
            QDir::setCurrent(opened.dir.path());
            opened.form.openFile("blink.hex");
            QDir::setCurrent(previous);
        } else {
            QMimeData data;
            const auto enters = [&](const QList<QUrl>& urls) {
                data.setUrls(urls);
                QDragEnterEvent enter(QPoint(300, 200), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
                QApplication::sendEvent(&opened.form, &enter);
                return enter.isAccepted();
            };
            QVERIFY(!enters({QUrl::fromLocalFile(path), QUrl::fromLocalFile(path + "2")})); // two files are not taken
            QVERIFY(enters({QUrl::fromLocalFile(path)}));
            QDropEvent drop(QPointF(300, 200), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(&opened.form, &drop);
        }
        QVERIFY(opened.op.dialogs.empty());
        QCOMPARE(opened.form.windowTitle(), loaded.form.windowTitle().replace(loaded.dir.path(), opened.dir.path())
                                                .replace(QDir::toNativeSeparators(loaded.dir.path()),
                                                         QDir::toNativeSeparators(opened.dir.path())));
        QCOMPARE(opened.form.Label4->text(), loaded.form.Label4->text());
        QCOMPARE(opened.image(), loaded.image());
        QVERIFY(QFile::remove(path));
        QVERIFY(QFile::copy(BRINDLE_EXAMPLES_DIR "/blink.hex", path)); // AUTO reads it again
        opened.form.auto_Click();
        QVERIFY(opened.op.dialogs.empty());
        QCOMPARE(opened.form.Label4->text(), QStringLiteral("Write OK !"));
        QVERIFY(opened.op.boxes.isEmpty());
    }

    // The record's durationMs is the board's time up to its report: an error box that stands
    // open a minute (the clock moved on while it is shown) adds nothing to it.
    void recordLeavesOutTheBoxesTime_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("step");
        QTest::newRow("verify of an erased chip") << "VERIFY" << "verify";
        QTest::newRow("AUTO's verify") << "AUTO" << "verify";
        QTest::newRow("a board silent after the erase") << "ERASE" << "erase";
    }
    void recordLeavesOutTheBoxesTime()
    {
        QFETCH(QString, button);
        QFETCH(QString, step);
        board::BoardOptions options = boardOptions();
        options.silentAfter = button == "ERASE" ? 'I' : 0;
        BoardRig rig(options);
        QVERIFY(rig.startRecord());
        rig.load();
        auto offset = std::chrono::steady_clock::duration::zero();
        rig.form.setClock([&offset] { return std::chrono::steady_clock::now() + offset; });
        int boxes = 0;
        rig.op.onBox = [&] {
            ++boxes;
            offset += std::chrono::minutes(1);
        };
        if (button == "AUTO") {
            rig.form.Erase_chk->setChecked(false); // the chip is erased; WRITE is not ticked either
            rig.form.Program_chk->setChecked(false);
            rig.form.Verify_chk->setChecked(true);
            rig.form.auto_Click();
        } else if (button == "ERASE") {
            rig.form.Erase_Click();
        } else {
            rig.form.Verify_Click();
        }
        QVERIFY2(boxes == 1, qPrintable(rig.op.boxes.join("\n")));
        const QJsonObject last = rig.entries().value(rig.entries().size() - 1);
        QCOMPARE(last["step"].toString(), step);
        QVERIFY2(last["result"].toString() != "ok", qPrintable(last["result"].toString()));
        const int ms = last["durationMs"].toInt(-1);
        QVERIFY2(ms >= 0 && ms < 30000, qPrintable(QString::number(ms)));
    }

    // A stop asked for from outside (SIGTERM, SIGHUP): during AUTO's VERIFY it ends between
    // blocks and LOCK is not run; during an erase (5 s here) it ends the wait at once. The port
    // is closed, the record says so, and the window closes once the operation is done.
    void stopEndsTheStepAndCloses_data()
    {
        QTest::addColumn<bool>("erase");
        QTest::addColumn<QByteArray>("wire");
        QTest::newRow("AUTO's verify, between blocks") << false << QByteArray("ISIWZIRT");
        QTest::newRow("an erase, in its wait") << true << QByteArray("IS");
    }
    void stopEndsTheStepAndCloses()
    {
        QFETCH(bool, erase);
        QFETCH(QByteArray, wire);
        board::BoardOptions options = boardOptions();
        options.eraseDelayMs = erase ? 5000 : 0;
        BoardRig rig(options);
        Form1& f = rig.form;
        QVERIFY(rig.startRecord());
        std::atomic<bool> stop{false};
        f.setStopFlag(&stop);
        f.show();
        QVERIFY(QTest::qWaitForWindowExposed(&f));
        if (!erase)
            rig.load();
        for (QCheckBox* box : {f.Verify_chk, f.Lockchk, f.Lb1chk})
            box->setChecked(true);
        const auto stopNow = [&] {
            stop = true;
            f.closeOnStop();
        };
        int blocks = 0;
        rig.port.onCommand = [&](char c) {
            if (erase && c == 'S')
                QTimer::singleShot(100, &f, stopNow); // a moment into the wait for the erase
            else if (c == 'T' && ++blocks == 2)
                stopNow();
        };
        rig.port.wire.clear();
        QElapsedTimer clock;
        clock.start();
        erase ? f.Erase_Click() : f.auto_Click();
        QCOMPARE_LT(clock.elapsed(), 2000); // the erase alone takes 5 s
        QCOMPARE(rig.port.wire, wire);
        QVERIFY(!rig.port.isOpen());
        const QJsonObject last = rig.entries().value(rig.entries().size() - 1);
        QCOMPARE(last["step"].toString(), QString(erase ? "erase" : "verify"));
        QCOMPARE(last["result"].toString(), QStringLiteral("interrupted"));
        QTRY_VERIFY_WITH_TIMEOUT(!f.isVisible(), 5000); // the close waited for the operation
    }

    void inputIsDroppedWhileBusy()
    {
        BoardRig rig;
        Form1& f = rig.form;
        f.show();
        QVERIFY(QTest::qWaitForWindowExposed(&f));
        bool closed = true, busy = false, progressShown = false, waitCursor = false;
        int blocks = 0;
        rig.port.onCommand = [&](char c) {
            if (c != 'T' || ++blocks != 2)
                return;
            busy = f.isBusy();
            progressShown = !f.progressBar->isHidden(); // after the first block
            waitCursor = f.cursor().shape() == Qt::WaitCursor;
            closed = f.close();
            QTest::mouseClick(f.Erase, Qt::LeftButton);
            QTest::keyClick(f.Reset, Qt::Key_Space);
        };
        f.Read_Click();
        QVERIFY(busy && progressShown && waitCursor && !closed);
        QCOMPARE(rig.port.wire, QByteArray("IRT")); // no ERASE, no second RESET
        QVERIFY(!f.isBusy() && f.isVisible() && f.progressBar->isHidden());
        QCOMPARE(f.cursor().shape(), Qt::ArrowCursor);
        // The close asked for during the READ was not forgotten: it comes once READ has ended.
        QTRY_VERIFY_WITH_TIMEOUT(!f.isVisible(), 5000);
    }

    // A production line: each chip gets its number in the grid before the blocks go out, the
    // log names it after the write's line, and AUTO marks it once VERIFY has passed.
    void serialNumbersGoIntoGridChipAndStore()
    {
        BoardRig rig;
        station::ProductionOptions options;
        QString error;
        for (const auto& [name, value] : std::vector<std::pair<QString, QString>>{
                 {"--store", "sqlite:" + rig.dir.filePath("line.sqlite")}, {"--serial-at", "0x7F0"},
                 {"--serial-format", "le:2"}, {"--serial-start", "500"}})
            QVERIFY2(station::takeProductionOption(name, value, &options, &error), qPrintable(error));
        QVERIFY(station::checkSerialOptions(&options, 65536, "image").isEmpty());
        Production production(options);
        Form1& f = rig.form;
        f.setProduction(&production);
        rig.load();
        f.Verify_chk->setChecked(true);
        f.auto_Click();
        QCOMPARE((QStringList{f.Label2->text(), f.Label3->text(), f.Label4->text()}),
                 (QStringList{"Write OK !", "Serial 000500", "Verify OK !"}));
        QCOMPARE((QStringList{QString::fromStdString(f.grid.text(0x80, 1)), QString::fromStdString(f.grid.text(0x80, 2))}),
                 (QStringList{"F4", "01"}));
        f.Erase_Click();
        f.Program_Click(); // the next chip: the next number, marked after the write alone
        QCOMPARE(QString::fromStdString(f.grid.text(0x80, 1)), QStringLiteral("F5"));
        station::Store store(station::storeAddress(options), "test", "test");
        std::vector<station::SeriesSummary> series;
        QVERIFY(!store.open() && !store.summaries({}, &series));
        QCOMPARE(series.size(), std::size_t(1));
        QCOMPARE((std::vector<qint64>{series[0].next, series[0].programmed, qint64(series[0].reserved.size())}),
                 (std::vector<qint64>{502, 2, 0}));
        QVERIFY(rig.op.boxes.isEmpty());
    }

    // No number, no write: the box names the store and why, and only the identification went out.
    void storeFailureStopsTheWrite()
    {
        BoardRig rig;
        station::ProductionOptions options;
        QString error;
        QVERIFY(station::takeProductionOption("--store", "postgresql://line:s3cret@127.0.0.1:1/brindle", &options, &error));
        QVERIFY(station::takeProductionOption("--serial-at", "0", &options, &error));
        QVERIFY(station::takeProductionOption("--serial-format", "be:4", &options, &error));
        QVERIFY(station::checkSerialOptions(&options, 65536, "image").isEmpty());
        Production production(options);
        rig.form.setProduction(&production);
        rig.load();
        rig.port.wire.clear();
        rig.form.Program_Click();
        QCOMPARE(rig.port.wire, QByteArray("I"));
        QCOMPARE(rig.op.boxes.size(), qsizetype(1));
        QVERIFY2(rig.op.boxes[0].contains("postgresql://line@127.0.0.1:1/brindle cannot be reached")
                     && rig.op.boxes[0].contains("Nothing was written") && !rig.op.boxes[0].contains("s3cret"),
                 qPrintable(rig.op.boxes[0]));
        // The steps go on without their rows in the store, which is told once, not at every step.
        rig.form.Erase_Click();
        rig.form.Blank_Click();
        QCOMPARE(rig.op.boxes.size(), qsizetype(2));
        QVERIFY2(rig.op.boxes[1].contains("cannot be reached") && rig.op.boxes[1].contains("operations themselves went on"),
                 qPrintable(rig.op.boxes[1]));
    }
};

QTEST_MAIN(TestWorkflow)
#include "tst_workflow.moc"
