#pragma once

// Skin archives that tests build in memory: any entries, written by libzip (deflated).

#include "core/skins/Skins.h"

#include <QByteArray>
#include <QString>

#include <zip.h>

#include <functional>
#include <list>
#include <utility>
#include <vector>

namespace kvtest {

using TSkinEntries = std::vector<std::pair<QString, QByteArray>>;

// Empty when libzip could not build it. `addMore` may add further entries to the open archive.
inline QByteArray ZipOf(const TSkinEntries& entries, const std::function<bool(zip_t*)>& addMore = {}) {
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t* target = zip_source_buffer_create(nullptr, 0, 0, &error);
    zip_t* archive = target ? zip_open_from_source(target, ZIP_TRUNCATE, &error) : nullptr;
    if (!archive) {
        zip_error_fini(&error);
        return {};
    }
    zip_source_keep(target);
    std::list<QByteArray> kept; // libzip reads the data when the archive is closed
    bool ok = true;
    for (const auto& [name, data] : entries) {
        kept.push_back(data);
        zip_source_t* source = zip_source_buffer(archive, kept.back().constData(), zip_uint64_t(kept.back().size()), 0);
        ok = ok && source && zip_file_add(archive, name.toUtf8().constData(), source, ZIP_FL_ENC_UTF_8) >= 0;
    }
    ok = ok && (!addMore || addMore(archive));
    if (!ok || zip_close(archive) != 0) {
        zip_discard(archive);
        zip_source_free(target);
        zip_error_fini(&error);
        return {};
    }
    QByteArray bytes;
    zip_stat_t stat;
    if (zip_source_stat(target, &stat) == 0 && zip_source_open(target) == 0) {
        bytes.resize(qsizetype(stat.size));
        zip_source_read(target, bytes.data(), stat.size);
        zip_source_close(target);
    }
    zip_source_free(target);
    zip_error_fini(&error);
    return bytes;
}

// Every required entry of a skin with the same content, under the name `rename` gives.
inline TSkinEntries RequiredSkinEntries(const QByteArray& content = QByteArray("picture"),
                                        QString (*rename)(const QString&) = nullptr) {
    TSkinEntries entries;
    for (const QString& name : kv::RequiredSkinEntries())
        entries.push_back({rename ? rename(name) : name, content});
    return entries;
}

} // namespace kvtest
