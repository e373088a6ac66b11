/*
 * Generates deterministic account-like text from a fixed-seed Mersenne Twister, so the same size
 * gives the same bytes on every run. AccountLikePayload appends group lines, each followed by up
 * to five folder lines of up to twenty record lines, and checks the length before each one, then
 * cuts the result to exactly `bytes`. Word, Password and Dates draw from the shared generator in
 * call order, and Join20 pads every field list to twenty slots.
 */
#include "BenchCorpus.h"

#include <QList>

#include <cstdint>
#include <random>

namespace kvbench {
namespace {

const char* const kWords[] = {"mail",   "bank",  "shop",    "forum",  "work",  "home",    "cloud", "server",
                              "router", "wiki",  "account", "portal", "admin", "backup",  "photo", "music",
                              "travel", "games", "news",    "store",  "video", "hosting", "chat",  "library"};
const char* const kDomains[] = {"example.com", "example.org", "mail.example.net", "shop.example.co.uk",
                                "intranet.local"};

// Picks one of the 24 words by taking the draw modulo the table length.
QByteArray Word(std::mt19937& rng) {
    return kWords[rng() % (sizeof kWords / sizeof kWords[0])];
}

// The length is 10 to 19 characters; `sizeof kChars - 1` leaves out the terminating NUL so it is
// never picked.
QByteArray Password(std::mt19937& rng) {
    static const char kChars[] = "abcdefghijkmnopqrstuvwxyzABCDEFGHJKLMNPQRSTUVWXYZ23456789!$%&*+-=?@";
    QByteArray out;
    const int length = 10 + static_cast<int>(rng() % 10);
    for (int i = 0; i < length; ++i)
        out += kChars[rng() % (sizeof kChars - 1)];
    return out;
}

// Always yields twenty slots joined by 19 separators: missing items stay empty and items past the
// twentieth are dropped, so {"a", "b"} gives "a||b" followed by 18 more "||".
QByteArray Join20(const QList<QByteArray>& items) {
    QByteArray out;
    for (int i = 0; i < 20; ++i) {
        if (i)
            out += "||";
        if (i < items.size())
            out += items[i];
    }
    return out;
}

// Fourteen bytes: a day in 45000..45999 and a second in 0..86399, each as four big-endian bytes
// (shifts 24, 16, 8, 0), then six zero bytes. For example, day 45000 (0x0000AFC8) gives 00 00 AF
// C8.
QByteArray Dates(std::mt19937& rng) {
    QByteArray out;
    const std::uint32_t day = 45000 + rng() % 1000;
    const std::uint32_t second = rng() % 86400;
    for (std::uint32_t v : {day, second})
        for (int shift = 24; shift >= 0; shift -= 8)
            out += static_cast<char>((v >> shift) & 0xFF);
    out += QByteArray(6, '\0');
    return out;
}

} // namespace

QByteArray AccountLikePayload(std::size_t bytes) {
    std::mt19937 rng(20261216u);
    QByteArray out("1000000");
    // The extra 4096 bytes leave room for the last line, which may run past `bytes` before the
    // truncation.
    out.reserve(static_cast<qsizetype>(bytes) + 4096);
    int group = 0;
    // The length is checked before each group, folder and record, so the text passes `bytes` by at
    // most one node line.
    while (static_cast<std::size_t>(out.size()) < bytes) {
        ++group;
        out += "\r0##0##" + Word(rng) + " " + QByteArray::number(group) + "##" +
               Join20({"Login", "Password", "URL", "Comment line"}) + "##" + Join20({"0", "1", "2", "6"}) + "##" +
               Join20({}) + "##" + Dates(rng) + "##0||0||||##0####";
        for (int folder = 0; folder < 5 && static_cast<std::size_t>(out.size()) < bytes; ++folder) {
            out += "\r1##1##" + Word(rng) + "####";
            for (int record = 0; record < 20 && static_cast<std::size_t>(out.size()) < bytes; ++record) {
                const QByteArray name = Word(rng) + " " + Word(rng);
                const QByteArray domain = kDomains[rng() % (sizeof kDomains / sizeof kDomains[0])];
                out +=
                    "\r2##2##" + name + "##" +
                    Join20({Word(rng) + "." + Word(rng) + "@" + domain, Password(rng),
                            "https://" + Word(rng) + "." + domain + "/login", "note " + QByteArray::number(record)}) +
                    "##" + (rng() % 4 == 0 ? "security question: " + Word(rng) : QByteArray()) + "##" + Dates(rng) +
                    "##1||1||*" + Word(rng) + "*||{LOGIN}{TAB}{PASSWORD}{ENTER}##" +
                    QByteArray::number(rng() % 8 == 0 ? 1 : 0) + "##";
            }
        }
    }
    // Cuts to the exact size, which can end the text in the middle of a field.
    out.truncate(static_cast<qsizetype>(bytes));
    return out;
}

} // namespace kvbench
