/*
 * Builds the editor's view of one ticket: the TBon card head without content lines, then one
 * TBonEditorLine card per ticket line, each holding a row for the line and a row for each of its
 * modifiers. The lines query must return its rows grouped by line id, because each line
 * constructor consumes the consecutive rows that carry its id. Completion changes are written
 * through TmonitorDMF first; the in-memory flags and the row fonts follow afterwards.
 */
#include "bonEditor.h"

#include "bonRows.h"
#include "ifcobj.h"
#include "monitorDM.h"

#include <QScopeGuard>

namespace {

int integer(const TpFIBQuery& query, const char* name) {
    return query.FieldByName(QString::fromLatin1(name)).AsInteger();
}

QString text(const TpFIBQuery& query, const char* name) {
    return query.FieldByName(QString::fromLatin1(name)).AsString();
}

const QString kLineId = QStringLiteral("ID_SMETKA_LINE");

} // namespace

// TBonEditor

TBonEditor::TBonEditor(Private token, int seqNo, const TpFIBQuery& bonQuery)
    : TBon(token, seqNo, bonQuery), FLines(newInterfaceList()) {}

std::shared_ptr<TBonEditor> TBonEditor::create(int seqNo, TpFIBQuery& bonQuery, TpFIBQuery* linesQuery) {
    auto editor = std::make_shared<TBonEditor>(Private{}, seqNo, bonQuery);
    // Head rows only; the editor's lines come from the separate lines query below.
    editor->buildRows(nullptr, true);
    if (linesQuery)
        editor->readLines(*linesQuery);
    return editor;
}

std::shared_ptr<void> TBonEditor::queryInterface(const TGUID& iid) {
    return queryImpl<ITouchElement, IBon, IBonEditor>(this, iid);
}

void TBonEditor::readLines(TpFIBQuery& query) {
    query.ParamByName(QStringLiteral("ID_SMETKA_BON")).setAsInteger(getId());
    const auto close = qScopeGuard([&query] { query.Close(); });
    query.ExecQuery();
    // There is no Next here: each line's constructor moves the query past its own rows, always at
    // least one, so the loop ends. Sequence numbers start at 1.
    while (!query.Eof())
        FLines->Add(std::make_shared<TBonEditorLine>(FLines->Count() + 1, query));
}

void TBonEditor::completeAll() {
    // Every item of FLines is a TBonEditorLine from readLines, so each one answers the
    // IBonEditorLine cast.
    for (const IInterfacePtr& item : *FLines) {
        std::shared_ptr<IBonEditorLine> line;
        castInterface(item, IBonEditorLine::IID, line);
        line->complete();
    }
}

// TBonEditorLine

TBonEditorLine::TBonEditorLine(int seqNo, TpFIBQuery& query)
    : FId(query.FieldByName(kLineId).AsInteger()), FContentRows(newInterfaceList()),
      FComplete(integer(query, "IS_COMPLETE") == 1), FVoid(integer(query, "IS_VOID") == 1),
      FVoidBon(integer(query, "IS_VOID_BON") == 1), FSeqNo(seqNo) {
    // The band row with the line's sequence number comes first and a spacer of height 15 last.
    FContentRows->Add(std::make_shared<TBonHeaderSeqNo>(seqNo));
    // The completion and void flags were read from the line's first row. This loop turns every
    // following row with the same ID_SMETKA_LINE, the line itself and its modifiers, into a text
    // row.
    while (!query.Eof() && query.FieldByName(kLineId).AsInteger() == FId) {
        FContentRows->Add(std::make_shared<TBonEditorRowLine>(query));
        query.Next();
    }
    FContentRows->Add(std::make_shared<TTouchElementRowContent>(QString(), QString(), QString(), 15));
}

std::shared_ptr<void> TBonEditorLine::queryInterface(const TGUID& iid) {
    return queryImpl<IBonEditorLine, ITouchElement>(this, iid);
}

void TBonEditorLine::setComplete(bool value) {
    TmonitorDMF::setLineComplete(FId, value);
    FComplete = value;
    // Only rows that answer the IBonEditorRowLine query take the new flag; the other rows are left
    // unchanged.
    for (const IInterfacePtr& item : *FContentRows) {
        if (auto view = item->queryInterface(IBonEditorRowLine::IID))
            interfaceCast<IBonEditorRowLine>(view)->setComplete(FComplete);
    }
}

void TBonEditorLine::complete() {
    setComplete(true);
}

void TBonEditorLine::uncomplete() {
    setComplete(false);
}

int TBonEditorLine::getRowCount() const {
    return FContentRows->Count();
}

std::shared_ptr<ITouchElementRowContent> TBonEditorLine::getRow(int index) const {
    std::shared_ptr<ITouchElementRowContent> row;
    castInterface(FContentRows->Items(index), ITouchElementRowContent::IID, row);
    return row;
}

// For example, a complete line becomes incomplete in the database, and its rows lose the complete
// colour.
void TBonEditorLine::touch() {
    if (FComplete)
        uncomplete();
    else
        complete();
}

// TBonEditorRowLine

TBonEditorRowLine::TBonEditorRowLine(const TpFIBQuery& query)
    : TTouchElementRowContent(
          (integer(query, "IS_MODIFIER") == 1 ? QStringLiteral("  ") : QString()) + text(query, "STOCK_NAME"),
          QString(), formatQuantity(query.FieldByName(QStringLiteral("QTY")).AsFloat()), 2),
      FRule{integer(query, "IS_COMPLETE") == 1, integer(query, "IS_VOID") == 1,
            integer(query, "IS_VOID_BON") == 1} {}

std::shared_ptr<void> TBonEditorRowLine::queryInterface(const TGUID& iid) {
    return queryImpl<ITouchElementRowContent, IBonEditorRowLine>(this, iid);
}

// The card's rule, two points larger.
void TBonEditorRowLine::prepareLeftFont(TFont& font) const {
    TTouchElementRowContent::prepareLeftFont(font);
    font.Size = font.Size + 2;
    FRule.prepareText(font);
}

void TBonEditorRowLine::prepareRightFont(TFont& font) const {
    TTouchElementRowContent::prepareRightFont(font);
    font.Size = font.Size + 2;
    FRule.prepareQuantity(font);
}
