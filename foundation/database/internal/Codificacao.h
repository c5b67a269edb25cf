#pragma once
// Character sets at the database edge: SQL text and NONE columns travel in
// the connection's character set; everything else in UTF-8.
#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <optional>

namespace Kestro::BancoDados::Interno {

enum class TConjunto { Utf8, Win1252, Latin1 };

// Firebird character set ids used here.
constexpr unsigned CsNone = 0, CsOctets = 1, CsAscii = 2, CsUnicodeFss = 3, CsUtf8 = 4, CsIso8859_1 = 21,
                   CsWin1252 = 53;

// "WIN1252" -> Win1252 (NONE is taken as WIN1252: legacy Brazilian data);
// nothing for an unknown name.
std::optional<TConjunto> ConjuntoPorNome(const QString& nome);
// By Firebird id; `padrao` for NONE and unknown ids.
TConjunto ConjuntoPorId(unsigned id, TConjunto padrao);

QString Decodificar(QByteArrayView bytes, TConjunto conjunto);
// Nothing when a character cannot be represented.
std::optional<QByteArray> Codificar(const QString& texto, TConjunto conjunto);
// Engine messages: UTF-8 when valid, else WIN1252.
QString DecodificarMensagem(const QByteArray& bytes);
bool Utf8Valido(const QByteArray& bytes);

} // namespace Kestro::BancoDados::Interno
