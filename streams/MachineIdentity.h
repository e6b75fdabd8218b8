#pragma once

#include <QString>

// Texts that identify this PC for the server client. Read-only sources:
// the host name, /sys/class/dmi/id, the password database, the root file
// system, /etc/os-release and /etc/machine-id. A value that cannot be read
// stays empty.
struct TMachineIdentity
{
    QString computerName;     // first label of the host name
    QString biosManufacturer; // dmi sys_vendor
    QString biosProduct;      // dmi product_name
    QString userName;         // "<computer>\<user>", as a local account's SAM-compatible name
    QString volumeSerial;     // file-system id of the root, "%X" of 32 bits
    QString productId;        // "<ID>-<VERSION_ID>" of os-release, else its PRETTY_NAME
    QString machineGuid;      // machine-id as a lower-case GUID "8-4-4-4-12"

    friend bool operator==(const TMachineIdentity &, const TMachineIdentity &) = default;
};

// Reads the identity with the files taken below root ("/" for the machine
// itself; tests pass a folder of their own).
TMachineIdentity ReadMachineIdentity(const QString &root = QStringLiteral("/"));

// Fills the process-wide cache from the machine.
void CollectMachineIdentity();

// Cached texts; each collects first while its own text is still empty.
QString GetComputerNameCached();
QString GetMachineGuidCached();
TMachineIdentity GetMachineIdentityCached();
