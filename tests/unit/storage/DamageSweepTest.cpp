// Every truncation and every flipped byte of an account, a pass card and a record template,
// without encryption and with the strong method: each damaged file opens to exactly the
// original content or is refused with a message of the storage layer; never a crash, never a
// different tree. Where the format itself checks nothing, the differences that may pass are
// named below and counted in the line each sample prints.
//
// The strong samples use the lowest key-derivation parameters, and the plug-in keeps the derived
// key, so only damage to a salt or to the parameters derives again; the whole sweep runs in every
// run. KV_DAMAGE_STRIDE=N tries only every N-th length and byte, for a quick look.
#include "unit/storage/DamageSamples.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstdio>
#include <typeinfo>

namespace kvdamage {
namespace {

// Bytes of the clear header that no check value covers and that change no record or file: the
// account type or the card's kind (33) and the password hint (34-73), a reminder shown before
// the password is typed. A folder card of a folder directly in its group reads, with the kind of
// a group card, as the card of a group holding that folder: the same items and files arrive.
constexpr qsizetype kTypeAt = 33;
constexpr qsizetype kHintEnd = 74;

std::string Describe(const TDamage& damage) {
    return damage.Length >= 0 ? "cut to " + std::to_string(damage.Length) + " bytes"
                              : "byte " + std::to_string(damage.At) + " ^ " +
                                    std::to_string(static_cast<unsigned char>(damage.Pattern));
}

struct TCounts {
    int Cases = 0;
    int Same = 0;          // opened to the original content
    int Refused = 0;       // refused with a message
    int HeaderText = 0;    // the original content, with another type, kind or hint
    int StoreReported = 0; // opened, and the whole-store check names the damage
    int UnsealedStore = 0; // another attached file's bytes behind an unsealed trailer
};

TEST(DamageSweepTest, EveryDamagedFileOpensWholeOrIsRefused) {
    const qsizetype stride = std::max(1, qEnvironmentVariableIntValue("KV_DAMAGE_STRIDE"));
    kv::TPluginHost plugins(QStringLiteral(KORVANE_PLUGIN_DIR));
    QTemporaryDir dir;
    for (const TSample& sample : MakeSamples(plugins)) {
        SCOPED_TRACE(sample.Name);
        const QString path =
            dir.filePath(sample.Kind == skAccount ? QStringLiteral("Case.pwd") : QStringLiteral("Case.passcard"));
        WriteFile(path, sample.Bytes);
        const TOpened original = OpenSample(plugins, sample.Kind, path, sample.Password);
        ASSERT_EQ(original.Refusal, QString());
        ASSERT_EQ(original.StoreProblems, QStringList());
        ASSERT_FALSE(original.Files.isEmpty());
        ASSERT_LT(sample.TrailerAt, sample.Bytes.size()) << "every sample carries files";

        TCounts counts;
        for (const TDamage& damage : DamagesOf(sample.Bytes.size(), stride)) {
            ++counts.Cases;
            WriteFile(path, damage.Apply(sample.Bytes));
            TOpened opened;
            try {
                opened = OpenSample(plugins, sample.Kind, path, sample.Password);
            } catch (const std::exception& error) {
                ADD_FAILURE() << Describe(damage) << ": " << typeid(error).name() << ": " << error.what();
                continue;
            }
            if (!opened.Refusal.isEmpty()) {
                ++counts.Refused;
                continue;
            }
            ASSERT_TRUE(opened.Content == original.Content) << Describe(damage) << ": a different tree was accepted";
            if (!opened.StoreProblems.isEmpty()) {
                ++counts.StoreReported;
                continue;
            }
            if (opened.Files != original.Files) {
                // Without encryption an attachment store or list carries no check value of its
                // own (the format seals only the records), so its bytes can change unnoticed;
                // the strong method authenticates it like the records.
                const bool inTrailer =
                    damage.Length >= 0 ? damage.Length > sample.TrailerAt : damage.At >= sample.TrailerAt;
                ASSERT_TRUE(!sample.Strong && inTrailer) << Describe(damage) << ": other attached files were accepted";
                ++counts.UnsealedStore;
                continue;
            }
            if (opened.Hint != original.Hint || opened.Type != original.Type) {
                ASSERT_TRUE(damage.At >= kTypeAt && damage.At < kHintEnd) << Describe(damage) << ": another header";
                ++counts.HeaderText;
                continue;
            }
            ++counts.Same;
        }
        std::printf("[ damage ] %s, %lld bytes: %d cases, %d opened the same, %d refused, %d changed the type, "
                    "kind or hint, %d named by the store check, %d changed an unsealed file\n",
                    sample.Name, static_cast<long long>(sample.Bytes.size()), counts.Cases, counts.Same, counts.Refused,
                    counts.HeaderText, counts.StoreReported, counts.UnsealedStore);
    }
}

} // namespace
} // namespace kvdamage
