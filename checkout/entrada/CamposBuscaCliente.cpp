/*
 * Reads customers from TB_CLIENTE and turns their stored fields into the forms shown on screen.
 * The queries return rows as stored; masks are applied afterwards, by the Exibir methods or by
 * ConsumidorDaConsulta when a row becomes the consumer of a sale. Telephone and document
 * formatting both reduce the text to its digits first and choose the mask by their count. Nothing
 * is kept between calls, and each query opens and confirms its own read transaction.
 */
#include "checkout/entrada/CamposBuscaCliente.h"

#include <QLocale>

#include "foundation/database/ErroBanco.h"
#include "foundation/database/Transacao.h"
#include "foundation/startup/DadosTerminal.h"
#include "sale/TextoValores.h"

namespace Kestro::PDV::Vendas {

using namespace BancoDados;
using Infraestrutura::AplicarMascara;

namespace {

// The term as a one-row derived table, so that the three tests share one
// value of the filter field's size.
const QString SqlClientes = QStringLiteral(
    "select C.* from TB_CLIENTE C "
    "cross join (select cast(:BUSCA as varchar(50)) as TERMO from RDB$DATABASE) FILTRO "
    "where C.SITUACAO = :SITUACAO "
    "  and (C.NOME containing FILTRO.TERMO or C.CPF_CNPJ starting with FILTRO.TERMO "
    "       or cast(C.ID_CLIENTE as varchar(11)) = FILTRO.TERMO) "
    "order by C.NOME");

// Compares with '0' to '9' directly, so digits of other scripts, which QChar::isDigit would
// accept, are dropped.
QString Digitos(const QString& texto) {
    QString d;
    for (const QChar c : texto)
        if (c >= u'0' && c <= u'9') d += c;
    return d;
}

} // namespace

// "11 98765-4321" becomes "(11) 98765.4321". With a country code, "+55 11 98765-4321" has 13
// digits and comes back as typed.
QString FormatarTelefone(const QString& texto) {
    const QString d = Digitos(texto);
    if (d.size() == 10) return AplicarMascara(QStringLiteral("\\(99\\) 9999\\.9999;0;_"), d);
    if (d.size() == 11) return AplicarMascara(QStringLiteral("\\(99\\) 99999\\.9999;0;_"), d);
    return texto.trimmed();
}

QString FiltrarCaracteres(const QString& texto, const QString& conjunto) {
    QString r;
    for (const QChar c : texto) {
        // Characters beyond Latin-1 are dropped even when `conjunto` lists them.
        if (c.unicode() > 255) continue;
        // The set must list a-z in capitals: "Ab-1" filtered by "AB1" gives "Ab1", but a set of
        // "ab" matches nothing. An accented letter is compared as typed.
        const QChar maiuscula = (c >= u'a' && c <= u'z') ? QChar(c.unicode() - 32) : c;
        if (conjunto.contains(maiuscula)) r += c;
    }
    return r.trimmed();
}

QString FormatarCPFCNPJ(const QString& texto, const std::function<QString(const QString&)>& verificar) {
    const QString d = Digitos(texto);
    if (verificar && !verificar(d).isEmpty()) return {};
    // Up to 11 digits are only padded: "1234567890" becomes "012.345.678-90", and a text without
    // digits becomes all zeros unless `verificar` objects.
    if (d.size() < 12)
        return AplicarMascara(QStringLiteral("999\\.999\\.999\\-99;0;_"), d.rightJustified(11, u'0', true));
    // 12 digits get two leading zeros; beyond 14, the first 14 are kept.
    return AplicarMascara(QStringLiteral("99\\.999\\.999\\/9999\\-99;0;_"), d.rightJustified(14, u'0', true));
}

QString TCamposBuscaCliente::ExibirCpfCnpj(const QString& valor) {
    if (valor.trimmed().isEmpty()) return valor;
    return Infraestrutura::FormatarCPFCNPJExibicao(valor);
}

QString TCamposBuscaCliente::ExibirTelefone(const QString& valor) { return FormatarTelefone(valor); }

QString TCamposBuscaCliente::ExibirCEP(const QString& valor) {
    const QString t = valor.trimmed();
    return t.isEmpty() ? valor : AplicarMascara(QStringLiteral("00\\.000\\-999;0;_"), t);
}

// 42 gives "00042", a code of six digits is shown whole, and a negative one is not padded.
QString TCamposBuscaCliente::ExibirCodigo(int32_t codigo) {
    return codigo < 0 ? QString::number(codigo) : QStringLiteral("%1").arg(codigo, 5, 10, QChar(u'0'));
}

// QLocale() is the default locale at the time of the call, so the separators follow
// QLocale::setDefault.
QString TCamposBuscaCliente::ExibirLimite(Currency limite) { return FormatarNumero(limite, 2, 2, true, QLocale()); }

// False does not widen the search to everyone: it selects the blocked customers alone.
QList<TClienteBusca> ConsultarClientes(TConexao& conexao, const QString& busca, bool somenteLiberados) {
    TTransacao tx = conexao.IniciarTransacao(TOpcoesTransacao::Leitura());
    TResultado r;
    try {
        // Trimmed before the cut, so leading blanks do not use up the 50 characters. The cut
        // matches the varchar(50) cast in SqlClientes, which a longer term would overflow. Codes
        // are compared as text: "7" finds customer 7, "00007" does not.
        r = tx.Consultar(SqlClientes, {{QStringLiteral("BUSCA"), busca.trimmed().left(50)},
                                       {QStringLiteral("SITUACAO"),
                                        QString::fromUtf16(somenteLiberados ? SituacaoLiberado : SituacaoBloqueado)}});
    } catch (const EBancoDados& e) {
        // A term the database's character set cannot hold (an emoji) is in no row.
        if (!e.TextoForaDoConjunto()) throw;
        return {};
    }
    QList<TClienteBusca> clientes;
    while (r.Proximo()) {
        TClienteBusca c;
        c.IDCliente = r.Inteiro("ID_CLIENTE");
        c.Nome = r.Texto("NOME");
        c.CPFCNPJ = r.Texto("CPF_CNPJ");
        c.Telefone = r.Texto("TELEFONE");
        c.Endereco = r.Texto("ENDERECO");
        c.Complemento = r.Texto("COMPLEMENTO");
        c.Bairro = r.Texto("BAIRRO");
        c.Cidade = r.Texto("CIDADE");
        c.UF = r.Texto("UF");
        c.CEP = r.Texto("CEP");
        c.Situacao = r.Texto("SITUACAO");
        c.Observacao = r.Texto("OBSERVACAO");
        c.Limite = r.Moeda("VL_LIMITE");
        clientes.append(c);
    }
    tx.Confirmar();
    return clientes;
}

// Situation, notes and credit limit are not carried over; a caller that needs them must keep the
// row.
TConsumidorVenda ConsumidorDaConsulta(const TClienteBusca& c) {
    TConsumidorVenda v;
    v.IDCliente = c.IDCliente;
    v.Nome = c.Nome;
    v.Documento = TCamposBuscaCliente::ExibirCpfCnpj(c.CPFCNPJ);
    v.Telefone = c.Telefone;
    v.Endereco = c.Endereco;
    v.Complemento = c.Complemento;
    v.Bairro = c.Bairro;
    v.Cidade = c.Cidade;
    v.UF = c.UF;
    v.CEP = TCamposBuscaCliente::ExibirCEP(c.CEP);
    return v;
}

QString ConsultarSituacaoCliente(TConexao& conexao, int32_t codigo) {
    TTransacao tx = conexao.IniciarTransacao(TOpcoesTransacao::Leitura());
    const TValor v =
        tx.ConsultarValor(QStringLiteral("select SITUACAO from TB_CLIENTE where ID_CLIENTE=:ID"), {{"ID", codigo}});
    tx.Confirmar();
    // A customer whose SITUACAO is NULL gives the same empty text as an unknown code.
    return v.Nulo() ? QString() : v.ComoTexto();
}

} // namespace Kestro::PDV::Vendas
