#pragma once

// A view of a database: a table whose definition is its CREATE VIEW text. Its columns come from
// information_schema through the table list.

#include "model/ObjectSettings.h"
#include "model/Table.h"
#include "model/ViewDetails.h"

#include <memory>

namespace vx {

class TCView : public TCTable {
public:
    TCView(TCDatabase *database, const QString &name);
    ~TCView() override;

    // Listed by the server or being created: only then does Clear tell the windows.
    bool Read = false;
    // Made by GetDetails; freed by Clear.
    std::unique_ptr<TCViewDetails> Details;
    // The character sets the view was created under, read with its text.
    TCObjectSettings Settings;

    // The details of the CREATE VIEW text, read once until Clear; cleared details when the view
    // has no database, name or text.
    TCViewDetails *GetDetails();

    void Clear(TCDatabase *database) override;
    // The columns; read through the table list when the view has none yet.
    TCFields *GetFields() override;
    // Read through the table list's batch when not cached.
    QString GetSourceText() override;
    // An empty text, or DROP VIEW IF EXISTS (with dropBeforeCreate) and the CREATE VIEW text.
    virtual QString GetSource(bool dropBeforeCreate);
    void Assign(TCTable &source, bool takeDatabase) override;
};

} // namespace vx
