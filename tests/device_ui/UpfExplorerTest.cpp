#include "UiFixture.h"

#include "device/DeviceConnection.h"
#include "device/UpfExplorerModel.h"
#include "device/ZvDevice.h"
#include "device/ui/UpfExplorer.h"
#include "platform/Registry.h"
#include "platform/StringTable.h"
#include "streams/IpStream.h"
#include "tests/support/MessageBoxRecorder.h"
#include "tests/support/TestEnv.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QTreeView>

using namespace Device;

namespace {

const QString kRoot = QStringLiteral("\\SD Card\\0D020100\\measurements\\");

// Hands the connection a driver attached to the simulated instrument, as the
// wizard would after a search.
class DirectWizard : public IDeviceWizard
{
public:
    explicit DirectWizard(QString address) : m_address(std::move(address)) {}

    bool LoadSettings(const QString &) override { return true; }
    bool SaveSettings(const QString &) override { return true; }
    void SetDeviceType(NTypes) override {}
    void SetExpress(bool) override {}
    int DoModal() override
    {
        m_device.reset(CreateDevice(DevPlatform));
        auto stream = std::make_unique<StreamIO::CIpStream>(
            QStringLiteral("IP:%1:%2").arg(m_address).arg(InstrumentTcpPort), StreamIO::OpenRead | StreamIO::OpenWrite);
        if (!m_device->Attach(stream.get(), PortEthernet)) {
            return 2;
        }
        stream.release();
        TDeviceIdent ident;
        return m_device->Identify(ident) ? FinishId : 2;
    }
    std::unique_ptr<CZvDevice> TakeDevice() override { return std::move(m_device); }

private:
    QString m_address;
    std::unique_ptr<CZvDevice> m_device;
};

class UpfExplorerTest : public DeviceUiTest
{
protected:
    void TearDown() override
    {
        DeviceConnection.Disconnect();
        SetDeviceWizardFactory({});
        DeviceUiTest::TearDown();
    }

    // The instrument with these files in its measurement folder, connected
    // and listed as the download command leaves it.
    void ConnectTo(const QString &address, const QStringList &files)
    {
        const QString root = KvTest::NewTempFolder(QStringLiteral("card"));
        for (const QString &file : files) {
            const QString path = QDir(root).filePath(file);
            QDir().mkpath(QFileInfo(path).absolutePath());
            QFile out(path);
            ASSERT_TRUE(out.open(QIODevice::WriteOnly));
            out.write("Krd6");
        }
        InstrumentSim::Config config;
        config.root = root;
        StartInstrument(address, config);
        SetDeviceWizardFactory([address](unsigned, int, std::uint16_t) { return std::make_unique<DirectWizard>(address); });
        ASSERT_TRUE(DeviceConnection.Connect(false));
        CZvDevice *device = DeviceConnection.GetDevice();
        device->SetUtf8Mode(DeviceConnection.IsNewFirmware());
        ASSERT_TRUE(device->ListDirectory(0, listing));
        sim->ClearLog();
    }

    static QStringList RowTexts(const CUpfExplorer &dialog)
    {
        QStringList texts;
        const QAbstractItemModel *model = dialog.List()->model();
        for (int row = 0; row < model->rowCount(); ++row) {
            texts << model->index(row, 0).data().toString();
        }
        return texts;
    }

    static void SelectRow(CUpfExplorer &dialog, int row)
    {
        dialog.List()->selectionModel()->select(dialog.List()->model()->index(row, 0),
                                                QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    }

    int Renewals() const { return int(sim->Commands(QStringLiteral("F4.10")).size()); }

    QString listing;
    const QString key = QStringLiteral("Software\\Zevrak\\Kardometer Vada\\Settings");
};

TEST_F(UpfExplorerTest, DeleteKeyDeletesTheSelectedFolderDeepestFirstAndKeepsWhatFailed)
{
    const QString address = QStringLiteral("127.0.0.86");
    ConnectTo(address, {QStringLiteral("Bridge/Alpha_1_1.krd"), QStringLiteral("Bridge/Beta_1_1.krd")});
    const QString folder = kRoot + QStringLiteral("Bridge\\");
    const QString file1 = folder + QStringLiteral("Alpha_1_1.krd");
    const QString file2 = folder + QStringLiteral("Beta_1_1.krd");
    sim->RefuseDeleteOf(file2);
    sim->SetFault(QStringLiteral("DELF"), InstrumentSim::Fault::RefuseNonEmpty);
    KvTest::MessageBoxRecorder boxes(IDYES);

    CUpfExplorer dialog(nullptr, listing, key);
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog));
    ASSERT_EQ(RowTexts(dialog), QStringList{QStringLiteral("Bridge")});
    dialog.List()->setFocus();
    SelectRow(dialog, 0);
    QTest::keyClick(dialog.List(), Qt::Key_Delete);

    QStringList sent;
    for (const auto &entry : sim->CommandLog()) {
        if (entry.command == QLatin1String("DELF")) {
            sent << QString::fromUtf8(entry.bytes).section(u'"', 1, 1).replace(QStringLiteral("\\\\"), QStringLiteral("\\"));
        } else if (entry.command != QLatin1String("DLE")) {
            sent << entry.command;
        }
    }
    EXPECT_EQ(sent, (QStringList{QStringLiteral("RLGI"), QStringLiteral("F4.10"), file1, file2, folder,
                                 QStringLiteral("RLGO")}));
    int errors = 0;
    for (const auto &box : boxes.Boxes()) {
        errors += box.text == LoadResString(4022) ? 1 : 0;
    }
    EXPECT_EQ(errors, 1);
    EXPECT_TRUE(dialog.isVisible()) << "the dialog stays open";
    EXPECT_EQ(RowTexts(dialog), QStringList{QStringLiteral("Bridge")});

    dialog.CoverCheck()->click();
    dialog.OpenRow(0);
    EXPECT_EQ(RowTexts(dialog), QStringList{QStringLiteral("Beta")});
}

TEST_F(UpfExplorerTest, KeepAliveRenewsTheLockOnlyWhileOpen)
{
    ConnectTo(QStringLiteral("127.0.0.87"), {QStringLiteral("Deck_1_1.krd")});
    CUpfExplorer dialog(nullptr, listing, key);
    dialog.SetKeepAliveInterval(40);
    RunWhenShown<CUpfExplorer>([&](CUpfExplorer *shown) {
        EXPECT_TRUE(QTest::qWaitFor([&] { return Renewals() >= 2; }, 5000));
        shown->CancelButton()->click();
    });
    EXPECT_EQ(dialog.DoModal(), 2);
    const int renewals = Renewals();
    EXPECT_GE(renewals, 2);
    QTest::qWait(200);
    EXPECT_EQ(Renewals(), renewals);
}

TEST_F(UpfExplorerTest, NavigatesFoldersAndHandsBackTheChosenFiles)
{
    ConnectTo(QStringLiteral("127.0.0.88"),
              {QStringLiteral("Deck_1_1.krd"), QStringLiteral("Wall_2_5.kcd"), QStringLiteral("Bridge/Pier_1_1.krd")});
    CRegistry(key).WriteBool(QStringLiteral("bOpenCorrosionFiles"), true);

    CUpfExplorer dialog(nullptr, listing, key);
    QStringList first;
    QStringList withCover;
    QString insideFolder;
    bool upInside = false;
    bool upAtRoot = true;
    RunWhenShown<CUpfExplorer>([&](CUpfExplorer *shown) {
        EXPECT_FALSE(shown->CoverCheck()->isChecked());
        EXPECT_TRUE(shown->CorrosionCheck()->isChecked());
        first = RowTexts(*shown);
        shown->CoverCheck()->click();
        withCover = RowTexts(*shown);
        shown->OpenRow(0);
        insideFolder = shown->FolderLabel()->text();
        upInside = shown->UpButton()->isEnabled();
        shown->UpButton()->click();
        upAtRoot = shown->UpButton()->isEnabled();
        SelectRow(*shown, 1); // Deck
        shown->DownloadButton()->click();
    });
    EXPECT_EQ(dialog.DoModal(), 1);
    EXPECT_EQ(first, (QStringList{QStringLiteral("Bridge"), QStringLiteral("Wall")}));
    EXPECT_EQ(withCover, (QStringList{QStringLiteral("Bridge"), QStringLiteral("Deck"), QStringLiteral("Wall")}));
    EXPECT_EQ(insideFolder, QStringLiteral("\\Bridge\\"));
    EXPECT_TRUE(upInside);
    EXPECT_FALSE(upAtRoot);
    QString folder;
    EXPECT_EQ(dialog.GetFullPath(folder), QStringList{kRoot + QStringLiteral("Deck_1_1.krd")});
    EXPECT_EQ(folder, kRoot);

    // Download stored the filters as they were left.
    bool cover = false;
    ASSERT_TRUE(CRegistry(key).ReadBool(QStringLiteral("bOpenCoverFiles"), cover));
    EXPECT_TRUE(cover);
}

} // namespace
