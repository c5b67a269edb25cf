/*
 * Builds the text of a DAV for the management printer and prints it at most once per successful
 * run. DAV_ImprimirGerencial loads header, company and items, passes them to TextoDAVGerencial,
 * hands the text to the imprimir callback and marks the DAV as printed after a confirmed print.
 * The text builder touches neither database nor printer; its small helpers turn absent or null
 * columns into blanks or zeros, so most gaps in the data leave an empty field instead of stopping
 * the print.
 */
#include "sale/origens/ImpressaoDAVGerencial.h"

#include <QStringList>

#include "foundation/database/Transacao.h"
#include "foundation/startup/DadosTerminal.h"
#include "sale/origens/OrigensComerciais.h"
#include "sale/origens/TextoFixo.h"

namespace Kestro::PDV::Vendas {

using BancoDados::TRegistro;

namespace {

QString Txt(const TRegistro& r, const char* col) {
    const QString c = QString::fromLatin1(col);
    // Presence is tested before null, so a query that lacks the column gives an empty text too.
    return r.TemColuna(c) && !r.Nulo(c) ? r.Texto(c) : QString();
}
Currency Moeda(const TRegistro& r, const char* col) {
    const QString c = QString::fromLatin1(col);
    return r.TemColuna(c) && !r.Nulo(c) ? r.Moeda(c) : Currency();
}

QString Digitos(const QString& t) {
    QString r;
    for (QChar c : t)
        if (c.isDigit()) r += c;
    return r;
}

// "%9.2f" on money: two decimals rounded half away from zero, on the raw count.
QString Numero(Currency v, const QLocale& l) {
    // The raw count has four decimals, so 12.345 is 123450; adding 50 and dividing by 100 gives
    // 1235, printed as 12,35 with a decimal comma. Negative values subtract 50 instead, because
    // integer division cuts towards zero.
    const int64_t bruto = v.Raw();
    const int64_t centavos = (bruto >= 0 ? bruto + 50 : bruto - 50) / 100;
    const int64_t absoluto = centavos < 0 ? -centavos : centavos;
    // The sign is written apart because -5 / 100 is 0 and would lose it: -0.05 prints as -0,05. A
    // value that rounds to zero, such as -0.004, prints without a minus.
    return (centavos < 0 ? QStringLiteral("-") : QString()) + QString::number(absoluto / 100) + l.decimalPoint() +
           QString::number(absoluto % 100).rightJustified(2, u'0');
}

// The display text of a quantity: no trailing zeros.
QString Quantidade(Currency v, const QLocale& l) {
    QString t = v.TextoInvariante();
    return t.replace(u'.', l.decimalPoint());
}

QString Centrado(const QString& tag, const QString& texto, int largura) {
    // Trailing blanks go so that the closing tag follows the text directly; the leading blanks
    // that centre it stay inside the tag.
    QString c = CentralizarTexto(texto, largura);
    while (c.endsWith(u' ')) c.chop(1);
    return u'<' + tag + u'>' + c + QStringLiteral("</") + tag + u'>';
}

QString CEP(const QString& cep) {
    const QString d = Digitos(cep);
    // Eight digits are regrouped, 12345678 becoming 12345-678; anything else is printed as it was
    // stored.
    return d.size() == 8 ? d.left(5) + u'-' + d.mid(5) : cep;
}

} // namespace

QString TextoDAVGerencial(const TRegistro& dav, const QList<TRegistro>& itens, const TRegistro& empresa, int colunas,
                          const QLocale& local) {
    const QString simples = QStringLiteral("</linha_simples>");
    const QString dupla = QStringLiteral("</linha_dupla>");
    QStringList l;
    l << QString() << QString();
    // Lines in the "e" tag are centred in half the columns, so 48 columns give a width of 24.
    l << Centrado(QStringLiteral("e"), QStringLiteral("ORÇAMENTO"), colunas / 2) << simples;
    l << Centrado(QStringLiteral("e"),
                  QStringLiteral("N# ") + FormatarInteiroEsquerda(dav.Inteiro("ID_DAV"), 13, u'0'), colunas / 2)
      << simples;
    for (const char* aviso : {"NÃO É DOCUMENTO FISCAL", "NÃO COMPROVA PAGAMENTO", "NÃO É VÁLIDO COMO RECIBO E COMO",
                              "GARANTIA DE MERCADORIA"})
        l << Centrado(QStringLiteral("n"), QString::fromUtf8(aviso), colunas);
    l << dupla;
    l << QStringLiteral("Vendedor: ") + Txt(dav, "VENDEDOR_NOME").left(38);
    l << QStringLiteral("Emissao.: ") +
             (dav.Nulo("DT_CADASTRO") ? QString()
                                      : dav.DataHora("DT_CADASTRO").toString(QStringLiteral("dd/MM/yyyy hh:mm")));
    l << QStringLiteral("Situacao: ") + Txt(dav, "SITUACAO");
    // A null or zero number leaves the label with nothing after it; 123 prints as 000123.
    const int coo = dav.Nulo("COO_CUPOM") ? 0 : dav.Inteiro("COO_CUPOM");
    l << QStringLiteral("Num. do Documento Fiscal: ") + (coo > 0 ? FormatarInteiroEsquerda(coo, 6, u'0') : QString());
    l << QString() << QStringLiteral("<n>IDENTIFICAÇÃO DO EMITENTE</n>") << dupla;
    l << Txt(empresa, "RAZAO_SOCIAL");
    l << QStringLiteral("CNPJ: ") + Infraestrutura::FormatarCPFCNPJExibicao(Digitos(Txt(empresa, "CNPJ")));
    l << (Txt(empresa, "ENDERECO") + u' ' + Txt(empresa, "NUMERO")).trimmed();
    l << Txt(empresa, "BAIRRO") + u' ' + Txt(empresa, "CIDADE") + u'/' + Txt(empresa, "UF");
    l << QString() << QStringLiteral("<n>IDENTIFICAÇÃO DO DESTINATÁRIO</n>") << dupla;
    l << Txt(dav, "CLIENTE_NOME");
    l << QStringLiteral("CNPJ/CPF: ") + Infraestrutura::FormatarCPFCNPJExibicao(Digitos(Txt(dav, "CLIENTE_CPF_CNPJ")));
    l << Txt(dav, "CLIENTE_ENDERECO");
    l << Txt(dav, "CLIENTE_BAIRRO");
    l << CEP(Txt(dav, "CLIENTE_CEP")) + QStringLiteral(" - ") + Txt(dav, "CLIENTE_CIDADE").left(30) +
             QStringLiteral(" - ") + Txt(dav, "CLIENTE_UF");
    l << QString() << QStringLiteral("<n>MERCADORIAS</n>") << dupla;
    l << QStringLiteral("CODIGO DESCRIÇÃO QTD UN VL.UNIT VL.DESC VL.TOTAL") << simples;
    for (const TRegistro& i : itens) {
        // Each item takes two lines: code and description here, then the amounts. A null product
        // prints as thirteen zeros.
        l << FormatarInteiroEsquerda(i.Nulo("ID_PRODUTO") ? 0 : i.Inteiro("ID_PRODUTO"), 13, u'0') + u' ' +
                 CompletarDireita(Txt(i, "DESCRICAO"), 34);
        QString linha = CompletarEsquerda(Quantidade(Moeda(i, "QUANTIDADE"), local), 8) +
                        CompletarDireita(Txt(i, "UNIDADE"), 3) +
                        CompletarEsquerda(Numero(Moeda(i, "VL_UNITARIO"), local), 9) +
                        CompletarEsquerda(Numero(Moeda(i, "VL_DESCONTO"), local), 9) +
                        CompletarEsquerda(Numero(Moeda(i, "VL_TOTAL"), local), 9);
        // A cancelled item stays in the list with this mark, and is still part of the item count
        // below.
        if (Txt(i, "CANCELADO").trimmed() == QLatin1String("S")) linha += QStringLiteral(" Cancelado");
        l << linha;
    }
    l << simples;
    // The total comes from the DAV header and is not summed from the items. The two fields are 12
    // and 36 wide, 48 together, like the first line of an item.
    l << CompletarDireita(QString::number(itens.size()) + QStringLiteral(" iten(s)"), 12) +
             CompletarEsquerda(QStringLiteral("Valor Total: ") +
                                   CompletarEsquerda(Numero(Moeda(dav, "VL_TOTAL"), local), 11),
                               36);
    l << QString() << dupla;
    l << Centrado(QStringLiteral("n"), QStringLiteral("É VEDADA A AUTENTICAÇÃO DESTE DOCUMENTO"), colunas) << dupla;
    return l.join(u'\n');
}

void DAV_ImprimirGerencial(BancoDados::TConexao& local, int id, bool reimpressao,
                           const std::function<int()>& lerColunas, const std::function<int()>& lerTerminal,
                           const TImprimirDAVCaixa& imprimir, const QLocale& regional) {
    const QList<TRegistro> cab = DAV_Abrir(local, id);
    if (cab.isEmpty())
        throw EDatabaseError(QStringLiteral("Numero do DAV \"%1\" não encontrado no Banco de Dados")
                                 .arg(FormatarInteiroEsquerda(id, 13, u'0')));
    // An already marked DAV returns quietly, so repeating the call after success prints nothing.
    if (Txt(cab.first(), "IMPRESSO").trimmed() == QLatin1String("S")) return;
    TRegistro empresa;
    {
        BancoDados::TTransacao tx = local.IniciarTransacao(BancoDados::TOpcoesTransacao::Leitura());
        empresa = tx.ConsultarRegistro(QStringLiteral("select RAZAO_SOCIAL, CNPJ, ENDERECO, NUMERO, BAIRRO, CIDADE, UF"
                                                      " from TB_EMPRESA where ID_EMPRESA = 1"))
                      .value_or(TRegistro());
        tx.Confirmar();
    }
    const QString texto =
        TextoDAVGerencial(cab.first(), AbrirItensOrigem(local, QStringLiteral("DAV"), id), empresa, lerColunas(), regional);
    // Any answer other than IMPRESSA stops before the update, leaving the DAV unmarked when the
    // print is in doubt.
    if (imprimir(id, texto, reimpressao) != QLatin1String("IMPRESSA"))
        throw EInvalidOpException(
            QStringLiteral("Impressao do DAV pendente ou incerta; confira o papel e use copia explicita"));
    // The mark follows the print, so a DAV is not marked without paper. If this step fails, a new
    // call goes through imprimir again, and avoiding a second copy then depends on that callback.
    BancoDados::TTransacao tx = local.IniciarTransacao();
    const int64_t n = tx.Executar(QStringLiteral("update TB_DAV set ID_ECF = :ECF, COO_GERENCIAL = null, CRO = null,"
                                                 " IMPRESSO = 'S' where ID_DAV = :ID"),
                                  {{QStringLiteral("ECF"), lerTerminal()}, {QStringLiteral("ID"), id}});
    // Any count but one row throws before Confirmar, so the update is not committed.
    if (n != 1)
        throw EDatabaseError(QStringLiteral("DAV impresso; atualizacao do cadastro pendente. Retome sem repetir a impressao"));
    tx.Confirmar();
}

} // namespace Kestro::PDV::Vendas
