// Whole operator workflows in the real window, against the simulated board (a 2 KB
// AT89C2051, freshly erased) inside the program, as --simulate runs it. What each operation
// sends and shows is link's to test (tst_board_ops); here, what the window makes of it.
#include "app_rig.h"
#include "job_record.h"
#include "production.h"
#include "port_map.h"
#include "serial_ports.h"
#include "simulated_port.h"

#include <QCryptographicHash>
#include <QJsonDocument>
#include <QJsonObject>

using namespace brindle;
using namespace brindle::app;

namespace {

// The simulated board's port, recording the command letters it is sent (block data left out,
// runs of "T" folded into one); onCommand runs as each letter goes out, and the letter `lost`
// never reaches the board.
class RecordingPort : public board::SimulatedPort {
public:
    using SimulatedPort::SimulatedPort;
    QByteArray wire;
    std::function<void(char)> onCommand;
    char lost = 0;

    void output(std::string_view text) override
    {
        if (text.size() == 1 && !(text == "T" && wire.endsWith('T')))
            wire += text[0];
        if (text.size() == 1 && onCommand)
            onCommand(text[0]);
        if (text.size() != 1 || text[0] != lost)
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
    RecordingPort port{boardOptions()};
    ScriptedOperator op;
    Form1 form{port, op, {QString::fromLatin1(board::SimulatedPort::kDeviceName), QString()}};
    QTemporaryDir dir;
    std::unique_ptr<station::JobRecord> record;
    std::unique_ptr<Production> production;

    // LOAD of a copy of the example program (a test may change it), or of the given file.
    void load(QString path = {})
    {
        if (path.isEmpty())
            QFile::copy(BRINDLE_EXAMPLES_DIR "/blink.hex", path = dir.filePath("blink.hex"));
        op.files.push_back(path);
        form.Load_Click();
    }
    QByteArray image() const { return QByteArray(reinterpret_cast<const char*>(form.codeBuffer.data()), 65536); }

    // --log into the rig's folder, and the lines written so far.
    bool startRecord()
    {
        record = std::make_unique<station::JobRecord>(dir.filePath("flash.log"), "brindle", "9.9");
        form.setJobRecord(record.get());
        return !record->open();
    }
    QList<QJsonObject> entries() const
    {
        QFile file(dir.filePath("flash.log"));
        QList<QJsonObject> list;
        for (const QByteArray& line : file.open(QIODevice::ReadOnly) ? file.readAll().split('\n') : QList<QByteArray>{})
            if (!line.isEmpty())
                list << QJsonDocument::fromJson(line).object();
        return list;
    }
    // --store and the serial options as the command line gives them; the refusal, if any.
    QString startProduction(const std::vector<std::pair<QString, QString>>& given, station::ProductionOptions* options)
    {
        QString error;
        for (const auto& [name, value] : given)
            if (!station::takeProductionOption(name, value, options, &error))
                return error;
        error = station::checkSerialOptions(options, 65536, "image");
        production = std::make_unique<Production>(*options);
        form.setProduction(production.get());
        return error;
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
        f.Verify_Click(); // the chip is still erased: cells marked for the reload to clear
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
        QVERIFY(!f.MSFG->cells().isMarked(1, 1));
    }

    // A WRITE without ERASE over a programmed chip fails in the last of its three blocks (55
    // over blink's 60 at 0040): AUTO goes on with VERIFY and LOCK, and the grid's differing
    // cells tell what the chip holds.
    void unerasedWriteFailsAndAutoGoesOn()
    {
        BoardRig rig;
        Form1& f = rig.form;
        rig.load();
        f.auto_Click();
        QVERIFY(f.findChild<QRadioButton*>("AT89C2051")->isChecked());
        QVERIFY(writeFile(rig.dir.filePath("other.hex"), hexRecord(0, rig.image().left(0x40)) + hexRecord(0x40, "\x55")));
        rig.load(rig.dir.filePath("other.hex"));
        for (QCheckBox* box : {f.Erase_chk, f.Verify_chk, f.Lockchk, f.Lb1chk})
            box->setChecked(box != f.Erase_chk);
        rig.port.wire.clear();
        f.auto_Click();
        QCOMPARE(rig.port.wire, QByteArray("IWIRTIA"));
        QCOMPARE(rig.op.boxes, (QStringList{"Write ERROR\n\nThe board refused block 0040H (\"w\"): the chip may not be erased.", "Vefify ERROR\n\n93 bytes differ, the first at 0040H: grid \"55\", chip \"40\"."}));
        const auto tip = [&](int row, int column) { return f.MSFG->cells().data(f.MSFG->cells().index(row - 1, column - 1), Qt::ToolTipRole); };
        QCOMPARE(tip(5, 1).toString(), QStringLiteral("Chip: 40"));
        QVERIFY(tip(1, 1).isNull()); // the same on the chip: no tip
    }

    // --log: one line per button naming the chip; the file (described as it is at the step)
    // while the grid shows it; the program's range for a write, the chip's for a VERIFY or a
    // READ, even one that failed; and the board's time, not the time a box stood open.
    void recordNamesChipFileAndImage()
    {
        BoardRig rig;
        QVERIFY(rig.startRecord());
        rig.load();
        QFile blink(rig.dir.filePath("blink.hex")); // changed after LOAD, before the write
        QVERIFY(blink.open(QIODevice::Append) && blink.write("\r\n") == 2);
        blink.close();
        auto offset = std::chrono::steady_clock::duration::zero();
        rig.form.setClock([&offset] { return std::chrono::steady_clock::now() + offset; });
        rig.op.onBox = [&] { offset += std::chrono::minutes(1); };
        rig.form.Erase_Click();
        rig.form.Program_Click();
        rig.form.Verify_Click();
        rig.port.lost = 'T'; // the READ's first block never comes
        rig.form.Read_Click();
        rig.port.lost = 0;
        rig.form.Verify_Click(); // the grid shows neither the file nor the chip
        QCOMPARE(rig.op.boxes.size(), 2);
        const QList<QJsonObject> entries = rig.entries();
        QStringList lines;
        for (const QJsonObject& e : entries) {
            QCOMPARE(e["chip"].toString(), QStringLiteral("AT89C2051"));
            QVERIFY2(e["durationMs"].toInt(-1) >= 0 && e["durationMs"].toInt() < 30000, qPrintable(e["step"].toString()));
            lines << QStringList{e["step"].toString(), e["result"].toString(), e["file"].toString(),
                                 QString::number(e["imageBytes"].toInt())}.join(' ');
        }
        QCOMPARE(lines, (QStringList{"erase ok  0", "write ok " + blink.fileName() + " 160",
                                     "verify ok " + blink.fileName() + " 2048", "read no-answer  2048", "verify chip-failed  2048"}));
        QVERIFY(blink.open(QIODevice::ReadOnly));
        QCOMPARE(entries[1]["fileSha256"].toString(), QString(QCryptographicHash::hash(blink.readAll(), QCryptographicHash::Sha256).toHex()));
    }

    // "Serial port…" from the port frame's context menu maps a button to another device until
    // the window closes: the operations then go there and the button's tooltip names it.
    // Mapping it back reaches the board again.
    void portChoiceMapsTheButton()
    {
        RecordingPort board{boardOptions()};
        const QString simulated = QString::fromLatin1(board::SimulatedPort::kDeviceName);
        const QString missing = QStringLiteral("/nonexistent/brindle-port");
        PortMap map(board, {simulated, QString()}, [](const QString& device) { return platform::makeSystemPort({device, device}); });
        ScriptedOperator op;
        Form1 form(map, op, map.devices());
        form.setPortMap(&map, [simulated] { return systemSerialPorts(simulated); });
        for (QWidget* widget : std::initializer_list<QWidget*>{form.Frame2, form.Option1, form.Option2})
            QVERIFY(widget->contextMenuPolicy() == Qt::ActionsContextMenu && widget->actions().contains(form.portAction));
        const auto tips = [&] { return QStringList{form.Option1->toolTip(), form.Option2->toolTip()}; };

        op.portChoices.push_back(std::array<QString, 2>{missing, QStringLiteral("COM7")});
        form.portAction->trigger();
        QCOMPARE(op.offeredMappings.back(), (std::array<QString, 2>{simulated, QString()}));
        QVERIFY(!op.offeredPorts.empty());
        QCOMPARE(op.offeredPorts.front().device, simulated); // then the system's, as ports lists them
        QCOMPARE(tips(), (QStringList{"COM1: " + missing, "COM2: COM7"}));
        form.Reset_Click();
        QVERIFY2(op.boxes.size() == 1 && op.boxes.first().contains(missing), qPrintable(op.boxes.join("\n")));
        QVERIFY(board.wire.isEmpty());

        op.portChoices.push_back(std::array<QString, 2>{simulated, QStringLiteral("COM7")});
        form.portAction->trigger();
        QCOMPARE(op.offeredMappings.back(), (std::array<QString, 2>{missing, QStringLiteral("COM7")}));
        form.Reset_Click();
        QCOMPARE(board.wire, QByteArray("I"));
        QCOMPARE(op.boxes.size(), 1);
        form.portAction->trigger(); // cancelled: nothing changes
        QCOMPARE(tips(), (QStringList{"COM1: " + simulated, "COM2: COM7"}));
    }

    // A file dropped on the window (one file only) is loaded as LOAD would load it, and AUTO
    // then reloads it without a dialog (a reload that works: autoRunsTheTickedSteps, and named
    // on the command line: e2e_window); once the file is gone, AUTO's box names it and nothing
    // is sent.
    void droppedFileIsLoadedAndReloadedByAuto()
    {
        BoardRig rig;
        const QString path = rig.dir.filePath("blink.hex");
        QVERIFY(QFile::copy(BRINDLE_EXAMPLES_DIR "/blink.hex", path));
        QMimeData data;
        const auto enters = [&](const QList<QUrl>& urls) {
            data.setUrls(urls);
            QDragEnterEvent enter(QPoint(300, 200), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(&rig.form, &enter);
            return enter.isAccepted();
        };
        QVERIFY(!enters({QUrl::fromLocalFile(path), QUrl::fromLocalFile(path + "2")})); // two files are not taken
        QVERIFY(enters({QUrl::fromLocalFile(path)}));
        QDropEvent drop(QPointF(300, 200), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(&rig.form, &drop);
        QCOMPARE(rig.form.windowTitle(), QDir::toNativeSeparators(path) + " -  159 Bytes (A0H)");
        QVERIFY(QFile::remove(path));
        rig.form.auto_Click();
        QVERIFY(rig.port.wire.isEmpty() && !rig.form.loadAccepted && rig.op.dialogs.empty());
        QVERIFY2(rig.op.boxes.size() == 1 && rig.op.boxes[0].contains("blink.hex"), qPrintable(rig.op.boxes.join('\n')));
    }

    // While the board works the window is busy: it shows the progress and the wait cursor, and
    // drops clicks and keys and puts off a close. A stop asked for from outside (SIGTERM, SIGHUP)
    // ends AUTO's VERIFY between blocks and LOCK is not run; the port is closed, the record says
    // so, and the close comes once the operation is done. (A stop ends any wait: tst_board_ops.)
    void busyWindowDropsInputAndStops()
    {
        BoardRig rig;
        Form1& f = rig.form;
        QVERIFY(rig.startRecord());
        std::atomic<bool> stop{false};
        f.setStopFlag(&stop);
        f.show();
        QVERIFY(QTest::qWaitForWindowExposed(&f));
        rig.load();
        for (QCheckBox* box : {f.Verify_chk, f.Lockchk, f.Lb1chk})
            box->setChecked(true);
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
            stop = true;
        };
        rig.port.wire.clear();
        f.auto_Click();
        QVERIFY(busy && progressShown && waitCursor && !closed);
        QCOMPARE(rig.port.wire, QByteArray("ISIWZIRT")); // no ERASE, no RESET, no LOCK
        QVERIFY(!rig.port.isOpen() && !f.isBusy() && f.isVisible() && f.progressBar->isHidden());
        QCOMPARE(f.cursor().shape(), Qt::ArrowCursor);
        const QJsonObject last = rig.entries().value(rig.entries().size() - 1);
        QCOMPARE(last["step"].toString() + " " + last["result"].toString(), QStringLiteral("verify interrupted"));
        QTRY_VERIFY_WITH_TIMEOUT(!f.isVisible(), 5000); // the close put off until the operation ended
    }

    // A production line: each chip gets its number in the grid before the blocks go out, the
    // log names it after the write's line, and AUTO marks it once VERIFY has passed, a WRITE
    // alone once it has written. (The store's rows and numbers in depth: tst_serial_store.)
    void serialNumbersGoIntoGridChipAndStore()
    {
        BoardRig rig;
        Form1& f = rig.form;
        station::ProductionOptions options;
        const QString refused = rig.startProduction({{"--store", "sqlite:" + rig.dir.filePath("line.sqlite")},
                                                     {"--serial-at", "0x7F0"}, {"--serial-format", "le:2"},
                                                     {"--serial-start", "500"}}, &options);
        QVERIFY2(refused.isEmpty(), qPrintable(refused));
        rig.load();
        f.Verify_chk->setChecked(true);
        f.auto_Click();
        QCOMPARE((QStringList{f.Label2->text(), f.Label3->text(), f.Label4->text()}),
                 (QStringList{"Write OK !", "Serial 000500", "Verify OK !"}));
        QCOMPARE(f.grid.text(0x80, 1) + f.grid.text(0x80, 2), std::string("F401"));
        f.Erase_Click();
        f.Program_Click();
        QCOMPARE(f.grid.text(0x80, 1), std::string("F5"));
        station::Store store(station::storeAddress(options), "test", "test");
        std::vector<station::SeriesSummary> series;
        QVERIFY(!store.open() && !store.summaries({}, &series) && series.size() == 1);
        QCOMPARE((std::vector<qint64>{series[0].next, series[0].programmed, qint64(series[0].reserved.size())}),
                 (std::vector<qint64>{502, 2, 0}));
        QVERIFY(rig.op.boxes.isEmpty());
    }

    // No number, no write: the box says so, and only the identification went out. The steps
    // go on without their rows in the store, which is told once, not at every step.
    void storeFailureStopsTheWrite()
    {
        BoardRig rig;
        station::ProductionOptions options;
        QVERIFY(rig.startProduction({{"--store", "postgresql://line:s3cret@127.0.0.1:1/brindle"},
                                     {"--serial-at", "0"}, {"--serial-format", "be:4"}}, &options).isEmpty());
        rig.load();
        rig.port.wire.clear();
        rig.form.Program_Click();
        QCOMPARE(rig.port.wire, QByteArray("I"));
        // The store's own words, and that they never hold its password: tst_serial_store.
        QVERIFY2(rig.op.boxes.size() == 1 && rig.op.boxes[0].contains("Nothing was written"),
                 qPrintable(rig.op.boxes.join('\n')));
        rig.form.Erase_Click();
        rig.form.Blank_Click();
        QCOMPARE(rig.op.boxes.size(), qsizetype(2));
        QVERIFY2(rig.op.boxes[1].contains("operations themselves went on"), qPrintable(rig.op.boxes[1]));
    }
};

QTEST_MAIN(TestWorkflow)
#include "tst_workflow.moc"
