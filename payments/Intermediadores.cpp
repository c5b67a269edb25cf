/*
 * Holds the rules for intermediary records and for the identity a payment takes from them. A
 * record is edited, normalised and validated around a revision number, and only an active, saved
 * one yields an identity. When a payment starts, ResolverIntermediadorPagamento decides whether an
 * identity is kept, skipped or asked for, while ConfirmarIntermediador re-reads the chosen record
 * so that the identity comes from stored data and not from an old list.
 */
#include "payments/Intermediadores.h"

#include <limits>

namespace Kestro::PDV::Pagamentos {

using M = Vendas::TMeioPagamentoVenda;

namespace {

// Only a to z change: "ab-1" becomes "AB-1", while an accented letter stays as typed and is then
// refused by CodigoPermitido instead of being silently altered.
QString MaiusculasAscii(const QString& texto) {
    QString r = texto;
    for (QChar& c : r)
        if (c >= u'a' && c <= u'z') c = QChar(c.unicode() - u'a' + u'A');
    return r;
}

// Expects upper-cased input, since lower-case letters fail. An empty code passes here; Validar has
// already refused it by then.
bool CodigoPermitido(const QString& codigo) {
    for (QChar c : codigo) {
        const bool ok = c == u'-' || c == u'_' || (c >= u'0' && c <= u'9') || (c >= u'A' && c <= u'Z');
        if (!ok) return false;
    }
    return true;
}

} // namespace

TIntermediador TIntermediador::ComAlteracoes(const QString& NovoCodigo, const QString& NovoNome,
                                             const QString& NovoCNPJ, const QString& Identificacao,
                                             bool NovoAtivo) const {
    TIntermediador r;
    // The code is the key by which the store finds a saved record, so an edit must not change it.
    // Carrying the revision over lets the store detect that the record changed since it was read.
    r.Codigo = Revisao > 0 ? Codigo : NovoCodigo;
    r.Nome = NovoNome;
    r.CNPJ = NovoCNPJ;
    r.IdentificacaoEstabelecimento = Identificacao;
    r.Ativo = NovoAtivo;
    r.Revisao = Revisao;
    return r;
}

TIntermediador TIntermediador::Normalizado() const {
    TIntermediador r = *this;
    r.Codigo = MaiusculasAscii(Codigo.trimmed());
    r.Nome = Nome.trimmed();
    r.CNPJ = CNPJ.trimmed();
    r.IdentificacaoEstabelecimento = IdentificacaoEstabelecimento.trimmed();
    return r;
}

TIdentidadeIntermediadorPagamento TIntermediador::IdentidadePagamento() const {
    const TIntermediador n = Normalizado();
    // Both checks come before the copy, so an inactive record is reported as inactive even when it
    // was also never saved.
    if (!n.Ativo) throw EIntermediador(QStringLiteral("Intermediador inativo. Selecione um cadastro ativo."));
    if (n.Revisao <= 0) throw EIntermediador(QStringLiteral("Grave o cadastro do intermediador antes de utiliza-lo."));
    TIdentidadeIntermediadorPagamento i;
    i.Codigo = n.Codigo;
    i.Nome = n.Nome;
    i.CNPJ = n.CNPJ;
    i.IdentificacaoEstabelecimento = n.IdentificacaoEstabelecimento;
    i.Revisao = n.Revisao;
    i.Validar();
    return i;
}

void TIntermediador::Validar(const TValidarCNPJ& ValidarCNPJ) const {
    const QString rotuloCodigo = QStringLiteral("Codigo do intermediador");
    ValidarTextoIntermediador(Codigo, rotuloCodigo, 10);
    if (!CodigoPermitido(Codigo))
        throw EIntermediador(QStringLiteral("Codigo do intermediador: use letras sem acento, numeros, _ ou -."));
    ValidarTextoIntermediador(Nome, QStringLiteral("Nome fantasia do intermediador"), 100);
    ValidarTextoIntermediador(IdentificacaoEstabelecimento,
                              QStringLiteral("Identificacao do estabelecimento na plataforma"), 100);
    ValidarTextoIntermediador(CNPJ, QStringLiteral("CNPJ do intermediador"), 14);
    if (!ValidarCNPJ) throw EArgumentNilException(QStringLiteral("ValidarCNPJ"));
    // The length test runs first, so ValidarCNPJ is called only with 14 characters.
    if (CNPJ.size() != 14 || !ValidarCNPJ(CNPJ))
        throw EIntermediador(QStringLiteral("CNPJ do intermediador invalido. Informe os 14 digitos."));
    // A save stores Revisao + 1, so the largest int32_t, 2147483647, is refused because the next
    // revision would overflow.
    if (Revisao < 0 || Revisao == std::numeric_limits<int32_t>::max())
        throw EIntermediador(QStringLiteral("Revisao do cadastro invalida."));
}

void ValidarTextoIntermediador(const QString& Texto, const QString& Rotulo, int Limite) {
    if (Texto.isEmpty()) throw EIntermediador(QStringLiteral("Preencha ") + Rotulo + u'.');
    if (Texto.size() > Limite)
        throw EIntermediador(QStringLiteral("%1: limite de %2 caracteres.").arg(Rotulo).arg(Limite));
    // Codes 0 to 31 are refused, so a tab (9) or line feed (10) inside a name fails. Normalizado
    // trims them at the ends only.
    for (QChar c : Texto)
        if (c.unicode() < 32) throw EIntermediador(Rotulo + QStringLiteral(": caractere de controle invalido."));
}

bool IntermediadorObrigatorio(const QString& UF, Vendas::TMeioPagamentoVenda Meio) {
    return UF.trimmed().compare(QStringLiteral("SC"), Qt::CaseInsensitive) == 0 &&
           (Meio == M::mpPixManual || Meio == M::mpSiTef || Meio == M::mpPOS);
}

void ValidarIntermediadorPagamento(const QString& UF, Vendas::TMeioPagamentoVenda Meio,
                                   const TIdentidadeIntermediadorPagamento& Identidade) {
    // The identity's own check runs even where no intermediary is required, so a malformed one is
    // refused in any state.
    Identidade.Validar();
    if (IntermediadorObrigatorio(UF, Meio) && !Identidade.PossuiDados())
        throw EIntermediador(QStringLiteral("Selecione o intermediador antes de iniciar este pagamento."));
}

TIdentidadeIntermediadorPagamento ResolverIntermediadorPagamento(const QString& UF, Vendas::TMeioPagamentoVenda Meio,
                                                                 const TIdentidadeIntermediadorPagamento& Existente,
                                                                 const TSelecionarIntermediador& Selecionar) {
    TIdentidadeIntermediadorPagamento r = Existente;
    // An identity already on the payment wins and the operator is not asked again, even if the
    // state and payment means would not require one.
    if (r.PossuiDados()) {
        r.Validar();
        return r;
    }
    if (!IntermediadorObrigatorio(UF, Meio)) return {};
    // Without a Selecionar, or if it fills nothing in, r still has no data and the validation
    // below raises the request to select one.
    if (Selecionar) Selecionar(r);
    ValidarIntermediadorPagamento(UF, Meio, r);
    return r;
}

QList<TIntermediador> IntermediadoresAtivos(IIntermediadores& Repositorio) {
    QList<TIntermediador> ativos;
    for (const TIntermediador& i : Repositorio.Listar())
        if (i.Ativo) ativos.append(i);
    return ativos;
}

TIdentidadeIntermediadorPagamento ConfirmarIntermediador(const TIntermediador& Escolhido,
                                                         IIntermediadores& Repositorio,
                                                         const std::function<void(const QString&)>& Recarregar) {
    const TIntermediador atual = Repositorio.Carregar(Escolhido.Codigo);
    // Inactivity is tested before the revision because deactivating through a save also raises the
    // revision; the other order would ask the operator to confirm a record that can no longer be
    // chosen.
    if (!atual.Ativo) {
        if (Recarregar) Recarregar(QString());
        throw EIntermediador(QStringLiteral("Intermediador inativado. Selecione outro cadastro ativo."));
    }
    // If the list showed revision 3 and the store now holds 4, the operator has seen outdated
    // data. The window is reloaded on that code before the exception leaves, so the new data can
    // be checked.
    if (atual.Revisao != Escolhido.Revisao) {
        if (Recarregar) Recarregar(atual.Codigo);
        throw EIntermediador(QStringLiteral("Cadastro atualizado. Confira os dados e confirme novamente."));
    }
    return atual.IdentidadePagamento();
}

} // namespace Kestro::PDV::Pagamentos
