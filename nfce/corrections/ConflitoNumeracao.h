#pragma once
// The pure rules of a numbering conflict (rejection 562): the divergent key
// named by the rejection and when it may be queried, the comparison of an
// authorised XML with the sale's own, and the maintenance screen's choice
// and confirmation of a resolution. No database; any thread.
#include <QString>
#include <functional>

namespace Kestro::PDV::Fiscal::Correcoes {

enum class TAcaoConflitoNumeracao { acnReemitir, acnEncerrar, acnVincular };
using enum TAcaoConflitoNumeracao;

inline constexpr int PausaDiagnostico562 = 300;
inline const char* const MarcadorChave562 = "[CHAVE562] ";

// The last 44 characters of the trimmed rejection message.
QString ChaveDivergente(const QString& mensagem);
// 44 digits, same first 35 characters as the document's key (state, month,
// issuer, model, series, number, emission type) and different after them.
// Only such a key is ever queried.
bool ChaveDivergenteComparavel(const QString& chaveDocumento, const QString& divergente);
// The infNFe content without cNF and cDV: the document apart from its
// numeric code and check digit. Empty when there is no infNFe.
QString NormalizarXMLConflito(const QString& xml);

bool ChaveConflitante(int cStat, bool contar217);
// 0 nothing selected, 1 rejection 539 (re-emission needs the key's query), 2 a conflict.
int DecidirAcaoConflitoNumeracao(const QString& venda, bool contar217, int cStat);
bool JustificativaConflitoValida(const QString& texto);
// The supervisor's confirmation and justification. An operator below 1
// raises EInvalidOpException "Entre com o operador antes de resolver o conflito".
bool ConfirmarResolucaoConflito(int operador, const std::function<bool()>& confirmar,
                                const std::function<bool(QString&)>& pedirJustificativa, QString& justificativa);
void DespacharAcaoConflitoNumeracao(TAcaoConflitoNumeracao acao, const QString& texto,
                                    const std::function<void(const QString&)>& vincular,
                                    const std::function<void(const QString& acao, const QString&)>& resolver);
// The action's value for the database's conflict resolution ("REEMITIR", "ENCERRAR", "VINCULAR").
QString TextoAcaoConflito(TAcaoConflitoNumeracao acao);

// What the data module's conflict treatment needs: the supervisor's link to
// the authorised key, the database's resolution, the supervisor's check.
struct TOperacoesConflitoNumeracao {
    std::function<void(const QString& venda, const QString& motivo, int terminal, int operador)> ConfirmarVinculo;
    std::function<void(const QString& venda, int terminal, int operador, const QString& acao, const QString& justificativa)>
        Resolver;
    std::function<bool()> SupervisorValidado;
};

// The supervisor's decision on a sale whose number collided with an
// authorised key. Every action needs an identified operator (EDocumentoFiscal
// "Operador obrigatorio") and a validated supervisor (EDocumentoFiscal
// "Resolucao do conflito de numeracao exige supervisor"); the link passes the
// reason as given, the other actions trimmed.
void TratarConflitoNumeracaoNFCe(const QString& venda, TAcaoConflitoNumeracao acao, const QString& motivo, int terminal,
                                 int operador, const TOperacoesConflitoNumeracao& operacoes);

} // namespace Kestro::PDV::Fiscal::Correcoes
