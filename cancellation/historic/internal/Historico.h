#pragma once
// What the historic cancellation's stores share: the refusals, the own
// transaction every writing step opens, times and texts of the journals.
#include <QDateTime>
#include <QString>

#include "foundation/core/Excecao.h"
#include "foundation/database/Conexao.h"
#include "foundation/database/Valor.h"
#include "sale/JsonCompacto.h"
#include "sale/store/UnidadeTrabalho.h"

namespace Kestro::PDV::Cancelamento::Interno {

[[noreturn]] inline void Operacao(const QString& texto) { throw EInvalidOpException(texto); }
[[noreturn]] inline void Argumento(const QString& texto) { throw EArgumentException(texto); }

// The step opens a transaction of its own: a connection already in one is refused.
inline void ExigirSemTransacao(BancoDados::TConexao& c, const QString& texto) {
    if (c.EmTransacao()) Operacao(texto);
}

// Set and after 30 December 1899.
inline bool Preenchida(const QDateTime& d) { return d.isValid() && d.date() > QDate(1899, 12, 30); }

// The first 1000 characters of an error text, as the journals keep it.
inline QString TextoErro(const QString& erro) { return erro.left(1000); }

inline BancoDados::TValor TextoOuNulo(const QString& t) {
    return t.isEmpty() ? BancoDados::TValor() : BancoDados::TValor(t);
}

// "<class name>: <message>" of a failure, as the journals record it.
QString TextoFalha(const std::exception& e);

// The text of a string or number member, empty when absent or of another kind.
QString TextoMembro(const Vendas::TValorJson* objeto, QStringView nome);
// The stored text as an object; EInvalidOpException `ilegivel` when it is not one.
Vendas::TValorJson LerObjeto(const QString& dados, const QString& ilegivel);
// The rows of a list member; none when absent or not a list.
const std::vector<Vendas::TValorJson>& Linhas(const Vendas::TValorJson& dados, QStringView nome);
// A member that must be there: EConvertError "Membro JSON ausente: <nome>".
const Vendas::TValorJson& MembroExigido(const Vendas::TValorJson& objeto, QStringView nome);
// A GUID text trimmed, 36 characters in the stored (upper-case) form; `invalida` otherwise.
QString IdentidadeCanonica(const QString& id, const QString& invalida);
// The moment a step is recorded at: the program's clock (the state's), as every stored moment.
QDateTime MomentoRegistro();

// The legacy coupon of the preserved document :D (its stored emission is the exact key).
inline const QString CupomDoDocumento = QStringLiteral(
    "ECF = :T and DT_EMISSAO = (select DH.EMISSAO_ORIGINAL from TB_PDV_DOCUMENTO_HIST DH where DH.ID = :D)");

// The reservations of one of an order's journals (the queries'
// TB_PDV_CANCEL_HIST_CONS, the event attempts' TB_PDV_CANCEL_HIST_TENT),
// inside the reserving transaction, under the order's lock.
class TReservasDiario {
public:
    explicit TReservasDiario(QString tabela) : FTabela(std::move(tabela)) {}
    // Reserved rows whose time ran out become EXPIRADA.
    void Expirar(Vendas::TUnidadeTrabalho& u, const QString& pedido) const;
    // The attempt's own row (EInvalidOpException `outroPedido` when it is
    // another order's), else the order's live reservation; empty when neither.
    [[nodiscard]] QString Existente(Vendas::TUnidadeTrabalho& u, const QString& pedido, const QString& tentativa,
                                    const QString& outroPedido) const;
    // The version after the order's greatest (EInvalidOpException `invalida` at the limit).
    [[nodiscard]] int64_t ProximaVersao(Vendas::TUnidadeTrabalho& u, const QString& pedido,
                                        const QString& invalida) const;

private:
    QString FTabela; // one of the two journal tables above
};

} // namespace Kestro::PDV::Cancelamento::Interno
