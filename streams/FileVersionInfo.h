#pragma once

#include <QString>

#include <array>
#include <cstdint>

// The fixed part of a version record, laid out as the 52-byte record of a
// Windows version resource; all zero when nothing was read.
struct TFixedFileInfo
{
    std::uint32_t signature = 0;
    std::uint32_t strucVersion = 0;
    std::uint32_t fileVersionMS = 0;
    std::uint32_t fileVersionLS = 0;
    std::uint32_t productVersionMS = 0;
    std::uint32_t productVersionLS = 0;
    std::uint32_t fileFlagsMask = 0;
    std::uint32_t fileFlags = 0;
    std::uint32_t fileOS = 0;
    std::uint32_t fileType = 0;
    std::uint32_t fileSubtype = 0;
    std::uint32_t fileDateMS = 0;
    std::uint32_t fileDateLS = 0;

    static constexpr std::uint32_t Signature = 0xFEEF04BD;

    friend bool operator==(const TFixedFileInfo &, const TFixedFileInfo &) = default;
};

// The version record of the executable or of a language pack: the fixed
// information and the 13 standard texts. The executable's record is built in
// at compile time; a language pack "Kardometer Vada <Language>.lang" carries
// its own as the "version" object of its JSON text, keyed by the text names.
class CFileVersionInfo
{
public:
    // The 13 texts, in the order of their names in TextName().
    enum NText {
        CompanyName,
        FileDescription,
        FileVersion,
        InternalName,
        LegalCopyright,
        OriginalFileName,
        ProductName,
        ProductVersion,
        Comments,
        LegalTrademarks,
        PrivateBuild,
        SpecialBuild,
        RequiredOSVersion,
        TextCount
    };

    CFileVersionInfo() { Reset(); }
    virtual ~CFileVersionInfo() = default;

    virtual void Reset();

    // An empty path means the running executable (always readable); any other
    // path is read as a language pack.
    bool ReadModule(const QString &modulePath = {});

    // Reads the version record of a language pack. False, with everything
    // empty and zero, when the file cannot be read or carries no record.
    bool ReadFile(const QString &path);

    const TFixedFileInfo &FixedInfo() const { return m_fixed; }

    // The name a text is stored under ("CompanyName" ...), empty outside 0..12.
    static QString TextName(int index);
    QString GetText(int index) const;

    QString GetCompanyName() const { return m_texts[CompanyName]; }
    QString GetFileDescription() const { return m_texts[FileDescription]; }
    QString GetFileVersion() const { return m_texts[FileVersion]; }
    QString GetInternalName() const { return m_texts[InternalName]; }
    QString GetLegalCopyright() const { return m_texts[LegalCopyright]; }
    QString GetOriginalFileName() const { return m_texts[OriginalFileName]; }
    QString GetProductName() const { return m_texts[ProductName]; }
    QString GetProductVersion() const { return m_texts[ProductVersion]; }
    QString GetComments() const { return m_texts[Comments]; }
    QString GetLegalTrademarks() const { return m_texts[LegalTrademarks]; }
    QString GetPrivateBuild() const { return m_texts[PrivateBuild]; }
    QString GetSpecialBuild() const { return m_texts[SpecialBuild]; }
    QString GetRequiredOSVersion() const { return m_texts[RequiredOSVersion]; }

    // A word of the fixed product version: 3 major, 2 minor, 1 third part,
    // 0 fourth part; other indices give 0. A language pack is accepted only
    // when its words 3 and 2 equal the executable's.
    std::uint16_t GetProductVersionWord(int index) const;

    // Files larger than this are not taken for language packs.
    static constexpr qint64 MaxFileSize = 16 * 1024 * 1024;

private:
    TFixedFileInfo m_fixed;
    std::array<QString, TextCount> m_texts;
};
