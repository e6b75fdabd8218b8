/*
 * Runs a throw-away HTTPS server in three stages: Start makes a certificate authority and a server
 * certificate with openssl in a fresh temp folder, writes the Python script and an empty reply
 * table there, then spawns python3 and reads its port from the first output line. The folder is
 * the only channel afterwards: SetReply rewrites replies.json, which the script rereads on every
 * POST, and Requests reads requests.jsonl, which the script appends to before answering. BaseUrl
 * means nothing until Start has returned true.
 */
#pragma once

#include "tests/support/ChildProcess.h"
#include "tests/support/TestEnv.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStringList>

#include <memory>

// A local HTTPS service on 127.0.0.1 (Python's http.server behind ssl) with
// a certificate authority made by openssl for the run. Every POST is written
// to a log before it is answered with the reply set for its path. Its
// programs are spawned, not forked, so that ThreadSanitizer runs see them.
class HttpsTestServer
{
public:
    // False with `error` set when a tool is missing or the server did not
    // come up.
    bool Start(QString &error)
    {
        m_dir = KvTest::NewTempFolder(QStringLiteral("https"));
        // The IP subject alternative name is what lets a client that checks the host accept this
        // certificate for 127.0.0.1.
        const QString ext = Path(QStringLiteral("server.ext"));
        WriteText(ext, "subjectAltName=IP:127.0.0.1\nbasicConstraints=CA:FALSE\n"
                       "keyUsage=digitalSignature,keyEncipherment\nextendedKeyUsage=serverAuth\n");
        // A new P-256 key for each certificate, stored unencrypted (-nodes) so the server loads it
        // without a pass phrase.
        const QStringList ec{QStringLiteral("-newkey"), QStringLiteral("ec"), QStringLiteral("-pkeyopt"),
                             QStringLiteral("ec_paramgen_curve:prime256v1"), QStringLiteral("-nodes")};
        // Order matters: the CA key and certificate must exist before the last step signs the
        // server request with them. The foreign root is self-signed and signs nothing, so a client
        // trusting only ForeignCaFile cannot verify the server.
        const QList<QStringList> steps{
            QStringList{QStringLiteral("req"), QStringLiteral("-x509")} + ec +
                QStringList{QStringLiteral("-keyout"), Path(QStringLiteral("ca.key")), QStringLiteral("-out"), CaFile(),
                            QStringLiteral("-days"), QStringLiteral("2"), QStringLiteral("-subj"),
                            QStringLiteral("/CN=Test Root")},
            QStringList{QStringLiteral("req"), QStringLiteral("-x509")} + ec +
                QStringList{QStringLiteral("-keyout"), Path(QStringLiteral("foreign.key")), QStringLiteral("-out"),
                            ForeignCaFile(), QStringLiteral("-days"), QStringLiteral("2"), QStringLiteral("-subj"),
                            QStringLiteral("/CN=Foreign Root")},
            QStringList{QStringLiteral("req")} + ec +
                QStringList{QStringLiteral("-keyout"), Path(QStringLiteral("server.key")), QStringLiteral("-out"),
                            Path(QStringLiteral("server.csr")), QStringLiteral("-subj"),
                            QStringLiteral("/CN=127.0.0.1")},
            QStringList{QStringLiteral("x509"), QStringLiteral("-req"), QStringLiteral("-in"),
                        Path(QStringLiteral("server.csr")), QStringLiteral("-CA"), CaFile(), QStringLiteral("-CAkey"),
                        Path(QStringLiteral("ca.key")), QStringLiteral("-CAcreateserial"), QStringLiteral("-out"),
                        Path(QStringLiteral("server.pem")), QStringLiteral("-days"), QStringLiteral("2"),
                        QStringLiteral("-extfile"), ext},
        };
        for (const QStringList &args : steps) {
            QString errorText;
            // The first failing step stops Start, and error carries its full command line followed
            // by the tool's output.
            if (!KvTest::RunProgram(QStringLiteral("openssl"), args, errorText)) {
                error = QStringLiteral("openssl ") + args.join(u' ') + u'\n' + errorText;
                return false;
            }
        }
        WriteText(Path(QStringLiteral("server.py")), Script);
        // The script loads this file on every POST, so it must exist before the first request;
        // paths without an entry get 404 and an empty body.
        WriteText(Path(QStringLiteral("replies.json")), "{}");
        if (!m_process.Start(QStringLiteral("/usr/bin/python3"), {Path(QStringLiteral("server.py")), m_dir})) {
            error = QStringLiteral("python3 cannot be started");
            return false;
        }
        // The script binds port 0 and prints the port the OS chose before serving; an empty or
        // non-numeric line within 30000 gives 0 and so a failure.
        m_port = m_process.ReadLine(30000).trimmed().toInt();
        if (m_port <= 0) {
            error = QStringLiteral("the server did not start");
        }
        return m_port > 0;
    }

    QString BaseUrl() const { return QStringLiteral("https://127.0.0.1:%1").arg(m_port); }
    QString CaFile() const { return Path(QStringLiteral("ca.pem")); }
    QString ForeignCaFile() const { return Path(QStringLiteral("foreign.pem")); }

    // The reply to every later POST to the path.
    void SetReply(const QString &path, int status, const QByteArray &body)
    {
        // The whole table is rewritten from m_replies, so replies for other paths are kept, and as
        // the script reads the file per request the change applies to the next POST without a
        // restart.
        m_replies[path] =
            QJsonObject{{QStringLiteral("status"), status}, {QStringLiteral("body"), QString::fromUtf8(body)}};
        WriteText(Path(QStringLiteral("replies.json")), QJsonDocument(m_replies).toJson());
    }

    // Each request: path, contentType, authorization, body.
    QList<QJsonObject> Requests() const
    {
        QList<QJsonObject> out;
        QFile file(Path(QStringLiteral("requests.jsonl")));
        if (file.open(QIODevice::ReadOnly)) {
            // The log ends in a line feed, so the split's last piece is empty and skipped; before
            // any POST the file is missing and the list is empty.
            for (const QByteArray &line : file.readAll().split('\n')) {
                if (!line.isEmpty()) {
                    out << QJsonDocument::fromJson(line).object();
                }
            }
        }
        return out;
    }

private:
    QString Path(const QString &name) const { return QDir(m_dir).filePath(name); }

    static void WriteText(const QString &path, const QByteArray &text)
    {
        QFile file(path);
        if (file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
            file.write(text);
        }
    }

    // Each request is logged before its reply is looked up, so a POST to an unknown path still
    // shows in Requests; the body is decoded with replacement so bytes that are not UTF-8 do not
    // fail the handler, and log_message is silenced.
    static constexpr const char *Script = R"(import http.server, json, os, ssl, sys
folder = sys.argv[1]
class Handler(http.server.BaseHTTPRequestHandler):
    def do_POST(self):
        body = self.rfile.read(int(self.headers.get('Content-Length', 0)))
        record = {'path': self.path, 'contentType': self.headers.get('Content-Type'),
                  'authorization': self.headers.get('Authorization'), 'body': body.decode('utf-8', 'replace')}
        with open(os.path.join(folder, 'requests.jsonl'), 'a') as log:
            log.write(json.dumps(record) + '\n')
        with open(os.path.join(folder, 'replies.json')) as f:
            reply = json.load(f).get(self.path, {'status': 404, 'body': ''})
        data = reply['body'].encode('utf-8')
        self.send_response(reply['status'])
        self.send_header('Content-Type', 'application/json')
        self.send_header('Content-Length', str(len(data)))
        self.end_headers()
        self.wfile.write(data)
    def log_message(self, *args):
        pass
server = http.server.HTTPServer(('127.0.0.1', 0), Handler)
context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
context.load_cert_chain(os.path.join(folder, 'server.pem'), os.path.join(folder, 'server.key'))
server.socket = context.wrap_socket(server.socket, server_side=True)
print(server.server_address[1], flush=True)
server.serve_forever()
)";

    QString m_dir;
    QJsonObject m_replies;
    KvTest::ChildProcess m_process;
    // Stays 0 until Start reads a positive port.
    int m_port = 0;
};
