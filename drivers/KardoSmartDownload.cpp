#include "drivers/KardoSmartDevice.h"

#include "device/Clock.h"
#include "device/SavedTimeouts.h"
#include "device/ZvCommands.h"
#include "platform/Ansi.h"
#include "platform/FileException.h"
#include "streams/IoStream.h"
#include "streams/Rs232Stream.h"

#include <QByteArrayView>
#include <QRegularExpression>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace Device {

namespace {

constexpr std::uint8_t DownloadCommand = 0xD2;

// The two forms of the download: sub-command, answer capacity, read time-out
// and overall limit.
struct SDownloadForm
{
    std::uint8_t subCommand;
    int capacity;
    int readTimeoutMs;
    int totalMs;
};
constexpr SDownloadForm BinaryForm{0x12, 144100, 1500, 80000};
constexpr SDownloadForm TextForm{0x10, 5000000, 35000, 2400000};

// The instrument's status when it has nothing stored.
constexpr std::uint8_t NothingStored = 0xF3;

constexpr int RateAnswerSize = 1024;
constexpr int RateTimeoutMs = 4000;
constexpr int RateSettleMs = 20;

// Binary answer: kind byte, record count, record size, then the records.
constexpr int BinaryHeaderSize = 5;
constexpr std::uint8_t BinaryAnswerKind = 1;

// Offsets inside one record.
constexpr int RecName = 2;
constexpr int RecSerial = 18;
constexpr int RecSoftware = 34;
constexpr int RecHardware = 43;
constexpr int RecSignature = 48;
constexpr int RecRegional = 57;
constexpr int RecStorage = 58;
constexpr int RecDefaultDiameter = 59;
constexpr int RecCorrection = 60;
constexpr int RecNumber = 61;
constexpr int RecCount = 63;
constexpr int RecCovers = 64;
constexpr int RecDiameters = 163;

constexpr int MaxTextObjects = 500;

const CVersion VersionOne = CVersion::FromValue(std::uint64_t(1) << 32);

std::uint16_t Le16(const std::uint8_t *p)
{
    return std::uint16_t(p[0] | p[1] << 8);
}

// A fixed field that ends at its first NUL, or fills the field.
QString FieldText(const std::uint8_t *p, int size)
{
    int length = 0;
    while (length < size && p[length] != 0) {
        ++length;
    }
    return Ansi::ToUnicode(QByteArrayView(p, length));
}

// The head of a text answer, read as "%c;%d;" reads it: any one character,
// ";" and a decimal number after optional white space. False unless both
// came, or for a number beyond int.
bool ReadTextHead(const QString &text, QChar &kind, int &count)
{
    static const QRegularExpression head(QStringLiteral("^([\\s\\S]);\\s*([+-]?[0-9]+)"));
    const QRegularExpressionMatch match = head.match(text);
    if (!match.hasMatch()) {
        return false;
    }
    bool ok = false;
    count = match.captured(2).toInt(&ok);
    kind = match.captured(1).front();
    return ok;
}

} // namespace

bool CKardoSmartDevice::SetBaudRate(int baud)
{
    if (!m_commands || !m_stream) {
        return false;
    }
    // No divisor for a rate of none.
    if (baud <= 0) {
        return false;
    }
    if (std::uint32_t(baud) == m_portSettings.baudRate) {
        return true;
    }
    const auto rateAnswered = [this] {
        char answer[RateAnswerSize] = {};
        QueryText("BR ?", answer, RateAnswerSize, RateTimeoutMs);
        return answer[0] != 0 && answer[0] != '?';
    };
    // An instrument without the command answers "?" and keeps its rate. The
    // instrument switches first, while our port still listens at the old rate.
    if (!rateAnswered()) {
        return false;
    }
    char command[32];
    std::snprintf(command, sizeof command, "BR %03d\r", int(4000000.0 / baud + 0.5));
    char ignored[RateAnswerSize] = {};
    QueryText(command, ignored, RateAnswerSize, RateTimeoutMs);

    const auto apply = [this] {
        auto *serial = dynamic_cast<StreamIO::CRs232Stream *>(&m_stream->Carrier());
        if (!serial) {
            return false;
        }
        try {
            return serial->SetComSettings(m_portSettings);
        } catch (const FileException &) {
            return false;
        }
    };
    const std::uint32_t oldRate = m_portSettings.baudRate;
    m_portSettings.baudRate = std::uint32_t(baud);
    const bool applied = apply();
    Clock::Sleep(RateSettleMs);
    if (applied && rateAnswered()) {
        return true;
    }
    m_portSettings.baudRate = oldRate;
    apply();
    return false;
}

bool CKardoSmartDevice::DownloadMeasurements(TObjectList &list, int baud, bool binary)
{
    if (!m_commands || !m_stream) {
        return false;
    }
    SSavedTimeouts saved;
    const bool timeoutsSaved = saved.Save(*m_stream);
    list.objects.clear();
    SetBaudRate(baud);

    const SDownloadForm &form = binary ? BinaryForm : TextForm;
    // One byte more than the request may fill, so that the text answer can
    // always be closed with a NUL.
    std::vector<std::uint8_t> buffer(std::size_t(form.capacity) + 1, 0);
    buffer[0] = form.subCommand;
    int received = 0;
    const int result =
        RequestData(DownloadCommand, buffer.data(), 1, &received, form.capacity, form.readTimeoutMs, form.totalMs);
    SetBaudRate(BaseRate);
    // After the rate switch, whose own queries set the time-outs again.
    if (timeoutsSaved) {
        saved.Restore(*m_stream);
    }

    if (result != CZvCommands::ReqOk) {
        // Only a status byte says "nothing stored"; a torn answer does not.
        return received == 0 && buffer[0] == NothingStored;
    }
    received = std::clamp(received, 0, form.capacity);
    int refused = 0;
    bool wellFormed = false;
    if (binary) {
        wellFormed = ReadBinaryAnswer(buffer.data(), received, list, refused);
    } else {
        buffer[std::size_t(received)] = 0;
        wellFormed = ReadTextAnswer(QByteArray::fromRawData(reinterpret_cast<const char *>(buffer.data()), received),
                                    list, refused);
    }
    return wellFormed && refused == 0;
}

bool CKardoSmartDevice::ParseRecord(TObject &object, const std::uint8_t *record)
{
    if (!record) {
        return false;
    }
    const int count = record[RecCount];
    if (count > MaxReadings) {
        return false;
    }
    object.version = CVersion::FromValue(std::uint64_t(record[0]) << 32 | record[1]);
    TKardoObjectInfo &info = object.info;
    info.instrumentName = FieldText(record + RecName, 16);
    info.serialNumber = FieldText(record + RecSerial, 16);
    info.softwareVersion = FieldText(record + RecSoftware, 9);
    info.hardwareIndex = FieldText(record + RecHardware, 5);
    info.signature = FieldText(record + RecSignature, 9);
    info.regional = record[RecRegional];
    switch (record[RecStorage]) {
    case 'A': info.storageMode = 1; break;
    case 'M': info.storageMode = 0; break;
    default: info.storageMode = 255; break;
    }
    info.rawDefaultDiameter = record[RecDefaultDiameter];
    info.neighbourCorrection = record[RecCorrection];
    info.objectNumber = Le16(record + RecNumber);
    object.readings.clear();
    object.readings.reserve(count);
    for (int i = 0; i < count; ++i) {
        object.readings.append(TMeas{std::uint8_t(i + 1), record[RecCovers + i], record[RecDiameters + i]});
    }
    return true;
}

bool CKardoSmartDevice::ReadBinaryAnswer(const std::uint8_t *answer, int received, TObjectList &list, int &refused)
{
    refused = 0;
    if (!answer || received < 1 || answer[0] != BinaryAnswerKind) {
        return false;
    }
    list.version = VersionOne;
    if (received < BinaryHeaderSize || Le16(answer + 3) != RecordSize) {
        return false;
    }
    const int count = Le16(answer + 1);
    // Records the answer announces but does not hold count as refused.
    const int complete = std::min(count, (received - BinaryHeaderSize) / RecordSize);
    for (int i = 0; i < complete; ++i) {
        TObject object;
        if (ParseRecord(object, answer + BinaryHeaderSize + i * RecordSize)) {
            list.objects.append(std::move(object));
        } else {
            ++refused;
        }
    }
    refused += count - complete;
    return true;
}

bool CKardoSmartDevice::ReadTextAnswer(const QByteArray &answer, TObjectList &list, int &refused) const
{
    refused = 0;
    // The instrument's text ends at its first NUL.
    const qsizetype end = answer.indexOf('\0');
    const QString text = Ansi::ToUnicode(QByteArrayView(answer).first(end < 0 ? answer.size() : end));
    QChar kind;
    int count = 0;
    if (!ReadTextHead(text, kind, count) || kind != QLatin1Char('1') || count < 1 || count > MaxTextObjects) {
        return false;
    }
    list.version = VersionOne;
    const QString header = QStringLiteral("Derorarovu+ Data File Version");
    const QString eof = QStringLiteral("<eof>");
    qsizetype pos = 0;
    for (int i = 0; i < count; ++i) {
        const qsizetype start = text.indexOf(header, pos);
        if (start < 0) {
            return false;
        }
        const qsizetype stop = text.indexOf(eof, start);
        if (stop < 0) {
            return false;
        }
        TObject object;
        if (ImportMeasurements(object, text.mid(start, stop - start))) {
            list.objects.append(std::move(object));
        } else {
            ++refused;
        }
        pos = stop;
    }
    return true;
}

} // namespace Device
