#pragma once

#include "device/IdAnswer.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <initializer_list>

namespace Device {

// How one driver family writes its ';'-separated identity answer. Every
// "@ID@" reader of the drivers is this one reader with its own table.
struct SIdFieldSpec
{
    // ";;" becomes ";-;" until none is left (true), or in one pass, which
    // leaves every second of three empty fields in a row empty.
    bool repeatedFill = true;
    // A leading echo of the command "@ID@" is dropped.
    bool dropCommandEcho = false;
    // A leading DLE "OK!" is dropped together with the blanks behind it.
    bool stripDleOk = false;
    // A leading ';' is skipped.
    bool skipLeadingSeparator = false;
    // A run of ';' counts as one separator (and leading ones are skipped), so
    // that only the "-" of the fill keeps an empty field in its place.
    bool collapseSeparators = false;
    // Fields taken; later ones are ignored. Fewer fail with MissingFields.
    int fieldCount = 5;
    // The last of the fieldCount fields may be missing; it is then empty.
    bool lastOptional = false;
    // The last n of the fieldCount fields may be missing; they are then
    // empty. lastOptional is the same with n = 1.
    int optionalFields = 0;
    // Bit i set: field i must not be empty.
    std::uint32_t requiredMask = 0;
    // The field holding the signature; -1: none, no family check.
    int signatureField = -1;
    // The field that holds "-" when the instrument has no serial number, and
    // what stands for it then; -1: none.
    int serialField = -1;
    QString serialPlaceholder;
};

// The fields as read (those taken stay filled on failure) and the value of
// the signature field.
struct SIdFields
{
    QStringList fields;
    std::uint32_t signature = 0;
};

// Reads an identity answer by `spec`. Accepted when every field came, the
// signature reads as hexadecimal, the required fields are given and the
// signature's top byte is `familyCode`.
IdAnswerResult ReadIdFields(QString answer, const SIdFieldSpec &spec, std::uint8_t familyCode, SIdFields &out);

// ReadIdFields into the caller's texts, one a field in order: those read are
// stored whatever the result, the others keep their text.
IdAnswerResult ReadIdFieldsInto(QString answer, const SIdFieldSpec &spec, std::uint8_t familyCode,
                                std::initializer_list<QString *> targets);

} // namespace Device
