/*
 * Fills the exporter's register objects from rows of the local database, block by block, and for
 * the identified sales also has the file written. MontarRegistrosPAFNFCe resets the exporter,
 * fills U1 and then runs the block builders on one shared transaction; U1 comes first because the
 * sales block copies its CNPJ. A builder clears its list before adding lines, so it replaces what
 * an earlier run left. Blocks with items prepare the item query once and run it again for each
 * parent row that needs it. Stored moments are filtered by half-open windows on the state's clock
 * and printed on that same clock.
 */
#include "fiscal_files/MontagemRegistrosPAF.h"

#include <algorithm>
#include <map>
#include <vector>

#include "foundation/tablecontrol/ControleInclusaoExclusao.h"
#include "nfce/document/FusoHorarioUF.h"

namespace Kestro::PDV::Fiscal {

using namespace Kestro::BancoDados;

namespace {

// Surrounding blanks are dropped here, so the exact comparisons further down ("A", "S", "N") hold
// for a padded column too.
QString Texto(const TRegistro& r, const char* coluna) { return r.Texto(QString::fromLatin1(coluna)).trimmed(); }
Currency Moeda(const TRegistro& r, const char* coluna) { return r.Moeda(QString::fromLatin1(coluna)); }
int Inteiro(const TRegistro& r, const char* coluna) { return r.Inteiro(QString::fromLatin1(coluna)); }
// Accepts both kinds of column: a pure date becomes midnight of that day, anything else is read as
// a full date and time.
QDateTime DataHora(const TRegistro& r, const char* coluna) {
    const TValor& v = r.Valor(QString::fromLatin1(coluna));
    // The null test comes before the conversion, so a null date gives an invalid QDateTime and not
    // midnight of some day.
    if (v.Tipo() == TTipoValor::Data) return v.Nulo() ? QDateTime() : QDateTime(v.ComoData(), QTime(0, 0));
    return v.ComoDataHora();
}
// A number of the table as text; empty for null.
QString Numero(const TRegistro& r, const char* coluna) {
    return r.Nulo(QString::fromLatin1(coluna)) ? QString() : QString::number(r.Inteiro64(QString::fromLatin1(coluna)));
}

// A counter of the legacy fiscal printers, at least six digits; empty when not above 0.
QString Contador(const TRegistro& r, const char* coluna) {
    // Null counts as 0 and so ends as empty text. 123 gives "000123"; 1234567 keeps its seven
    // digits, as the width is only a minimum.
    const qint64 n = r.Nulo(QString::fromLatin1(coluna)) ? 0 : r.Inteiro64(QString::fromLatin1(coluna));
    return n > 0 ? QStringLiteral("%1").arg(n, 6, 10, QLatin1Char('0')) : QString();
}

// The options of both transactions opened in this file: a read-only snapshot, so the queries run
// on one of them agree with each other even while sales go on being recorded.
TOpcoesTransacao Leitura() { return {TIsolamento::Instantaneo, true, 0}; }

// A stored moment (the computer's time it was) on the issuing state's clock,
// so the file's dates are the state's.
QDateTime NaUF(const TRegistro& r, const char* coluna, const QString& uf) {
    return NFe::MomentoNaUF(uf, DataHora(r, coluna));
}

// The state's days from `inicio` to `fim` as the stored moments they span:
// from 00:00 of the first on the state's clock up to, not including, 00:00
// of the day after the last.
struct TPeriodoNaUF {
    QDateTime Inicio, Fim;
};
// The end is the first moment after the period, so queries must compare it with "<". For 1 to 31
// January the window runs from 00:00 of 1 January to 00:00 of 1 February, and a sale in the last
// fraction of a second of the 31st still falls inside it.
TPeriodoNaUF PeriodoNaUF(const QString& uf, const QDate& inicio, const QDate& fim) {
    return {NFe::InicioDoDiaNaUF(uf, inicio), NFe::InicioDoDiaNaUF(uf, fim.addDays(1))};
}

// The key of the state's clock, upper-cased just as the UF printed in the establishment registers.
QString UFEmpresa(const TRegistro& empresa) { return Texto(empresa, "UF").toUpper(); }

} // namespace

// Shared by the headers P1, E1 and D1. The three registrations are reduced by LimparDocumentoPAF,
// while the name is only trimmed.
void PreencherEstabelecimentoPAF(TRegistroX1& registro, const TRegistro& empresa) {
    registro.RAZAOSOCIAL = Texto(empresa, "RAZAO_SOCIAL");
    registro.UF = Texto(empresa, "UF").toUpper();
    registro.CNPJ = LimparDocumentoPAF(Texto(empresa, "CNPJ"));
    registro.IE = LimparDocumentoPAF(Texto(empresa, "INSCR_ESTADUAL"));
    registro.IM = LimparDocumentoPAF(Texto(empresa, "INSCR_MUNICIPAL"));
}

QString TotalizadorParcialPAF(const QString& aliquotaTipo, Currency aliquotaValor) {
    const QString tipo = aliquotaTipo.trimmed();
    // Types without a rate pass through unchanged and the rate given is ignored; an empty type
    // gives empty text. The test is case-sensitive, so "t" counts as another type.
    if (!tipo.startsWith(u'T')) return tipo;
    // The rate (four decimals held) times 100, rounded half away from zero.
    const qint64 bruto = aliquotaValor.Raw();
    // Integer division cuts toward zero, so the half is added to the magnitude and the sign put
    // back afterwards. A rate of 7.125 is held as 71250 and gives (71250 + 50) / 100 = 713; -7.125
    // gives -713.
    const qint64 centesimos = bruto >= 0 ? (bruto + 50) / 100 : -((-bruto + 50) / 100);
    // Zeros on the left keep the rate at four digits: 7.00 is 700 hundredths and is written "0700"
    // after the type.
    return tipo + QStringLiteral("%1").arg(centesimos, 4, 10, QLatin1Char('0'));
}

// DATA is compared with the plain dates, both ends included, without the state's clock: the table
// is kept by day, not by moment. Rows whose value is zero or negative are left out.
void MontarRegistrosAutorizacoesPAF(TTransacao& tx, TExportadorPAFNFCe& exportador, const QDate& inicio,
                                    const QDate& fim) {
    TListaRegistros<TRegistroA2>& lista = exportador.Autorizacoes.RegistroA2;
    lista.Clear();
    TResultado r = tx.Consultar(QStringLiteral("select DATA, MEIO_PAGAMENTO, TIPO_DOCUMENTO, VALOR from TB_A2 "
                                               "where DATA between :INICIO and :FIM and VALOR > 0 "
                                               "order by DATA, MEIO_PAGAMENTO, TIPO_DOCUMENTO"),
                                {{QStringLiteral("INICIO"), inicio}, {QStringLiteral("FIM"), fim}});
    while (r.Proximo()) {
        TRegistroA2& a2 = lista.New();
        a2.DT = DataHora(r, "DATA");
        a2.MEIO_PGTO = Texto(r, "MEIO_PAGAMENTO");
        a2.TIPO_DOC = Texto(r, "TIPO_DOCUMENTO");
        a2.VL = Moeda(r, "VALOR");
        a2.RegistroValido = true;
    }
}

// Takes no period: the lines show the product table as it stands in the snapshot. Type and rate go
// into separate fields here, whereas J2 joins them through TotalizadorParcialPAF.
void MontarRegistrosProdutosPAF(TTransacao& tx, const TRegistro& empresa, TExportadorPAFNFCe& exportador) {
    PreencherEstabelecimentoPAF(exportador.Produtos.RegistroP1, empresa);
    TListaRegistros<TRegistroP2>& lista = exportador.Produtos.RegistroP2;
    lista.Clear();
    TResultado r = tx.Consultar(QStringLiteral("select ID_PRODUTO, DESCRICAO, UNIDADE, TIPO_ARREDONDAMENTO, "
                                               "TIPO_PRODUCAO, ALIQUOTA_TIPO, ALIQUOTA_VALOR, VL_UNITARIO "
                                               "from PR_FISCAL_TABPROD"));
    while (r.Proximo()) {
        TRegistroP2& p2 = lista.New();
        p2.COD_MERC_SERV = Numero(r, "ID_PRODUTO");
        p2.DESC_MERC_SERV = Texto(r, "DESCRICAO");
        p2.UN_MED = Texto(r, "UNIDADE");
        p2.IAT = Texto(r, "TIPO_ARREDONDAMENTO");
        p2.IPPT = Texto(r, "TIPO_PRODUCAO");
        p2.ST = Texto(r, "ALIQUOTA_TIPO");
        p2.ALIQ = Moeda(r, "ALIQUOTA_VALOR");
        p2.VL_UNIT = Moeda(r, "VL_UNITARIO");
        p2.RegistroValido = true;
    }
}

// Stock has no period either; it is the quantity the snapshot holds. A requested code with no row
// in the stock table simply adds no line.
void MontarRegistrosEstoquePAF(TTransacao& tx, const TRegistro& empresa, TExportadorPAFNFCe& exportador,
                               const QList<int>& produtos) {
    PreencherEstabelecimentoPAF(exportador.Estoque.RegistroE1, empresa);
    TListaRegistros<TRegistroE2>& lista = exportador.Estoque.RegistroE2;
    lista.Clear();
    // Appends to the list and does not clear it, so the lines of several steps add up in one
    // block.
    const auto ler = [&](TResultado r) {
        while (r.Proximo()) {
            TRegistroE2& e2 = lista.New();
            e2.COD_MERC = Numero(r, "ID_PRODUTO");
            e2.DESC_MERC = Texto(r, "DESCRICAO");
            e2.UN_MED = Texto(r, "UNIDADE");
            e2.QTDE_EST = Moeda(r, "QT_ESTOQUE");
            e2.RegistroValido = true;
        }
    };
    const QString sql = QStringLiteral("select ID_PRODUTO, DESCRICAO, UNIDADE, QT_ESTOQUE from TB_ESTOQUE_PAF");
    if (produtos.isEmpty()) {
        ler(tx.Consultar(sql + QStringLiteral(" order by ID_PRODUTO")));
        return;
    }
    // In steps of at most 1000 codes, the engine's limit of an "in" list.
    for (qsizetype inicio = 0; inicio < produtos.size(); inicio += 1000) {
        // mid() stops at the end of the list, so 2500 codes go in steps of 1000, 1000 and 500.
        const QList<int> parte = produtos.mid(inicio, 1000);
        QStringList marcas;
        for (qsizetype i = 0; i < parte.size(); ++i)
            marcas << QStringLiteral("?");
        // Prepared again in each step because the number of markers follows the size of the step.
        // The order by product holds within one step; the steps themselves follow the order of the
        // caller's list.
        TComando c = tx.Preparar(sql + QStringLiteral(" where ID_PRODUTO in (") + marcas.join(u',') +
                                 QStringLiteral(") order by ID_PRODUTO"));
        // The markers have no names, so each value is set by its position, counted from 0.
        for (qsizetype i = 0; i < parte.size(); ++i)
            c.Definir(int(i), parte.at(i));
        ler(c.Abrir());
    }
}

// Lists the period's DAVs that already have a coupon number, each with its items beneath it. The
// period is judged by the registration moment of the DAV, not by that of the coupon.
void MontarRegistrosDAVPAF(TTransacao& tx, const TRegistro& empresa, TExportadorPAFNFCe& exportador,
                           const QDate& inicio, const QDate& fim) {
    PreencherEstabelecimentoPAF(exportador.Documentos.RegistroD1, empresa);
    TListaRegistros<TRegistroD2>& lista = exportador.Documentos.RegistroD2;
    lista.Clear();
    const QString uf = UFEmpresa(empresa);
    const TPeriodoNaUF periodo = PeriodoNaUF(uf, inicio, fim);
    TResultado r = tx.Consultar(
        QStringLiteral("select ID_DAV, DT_CADASTRO, VL_TOTAL, COO_CUPOM, COO_GERENCIAL, ID_ECF, ECF_NUMERO_SERIE, "
                       "ECF_MF_ADICIONAL, ECF_TIPO, ECF_MARCA, ECF_MODELO, CLIENTE_NOME, CLIENTE_CPF_CNPJ from VW_DAV "
                       "where DT_CADASTRO >= :INICIO and DT_CADASTRO < :FIM and COO_CUPOM is not null "
                       "order by ID_DAV"),
        {{QStringLiteral("INICIO"), periodo.Inicio}, {QStringLiteral("FIM"), periodo.Fim}});
    // Prepared once outside the loop; for each DAV only the parameter changes, which spares the
    // engine a new preparation per document.
    TComando itens = tx.Preparar(QStringLiteral(
        "select DT_INCLUSAO, ID_ITEM, ID_PRODUTO, DESCRICAO, QUANTIDADE, UNIDADE, VL_UNITARIO, VL_DESCONTO, "
        "VL_ACRESCIMO, VL_TOTAL, ALIQUOTA_TIPO, ALIQUOTA_VALOR, CANCELADO from VW_DAV_ITEM where ID_DAV = :DAV "
        "order by ID_ITEM"));
    while (r.Proximo()) {
        TRegistroD2& d2 = lista.New();
        // The printer's data belongs to a DAV printed on a fiscal printer, which a management
        // report counter of at least 1 shows. With null or 0 the five fields stay as New() left
        // them. The null test must come first, so that the number is read only when there is one.
        const bool comECF = !r.Nulo(QStringLiteral("COO_GERENCIAL")) && Inteiro(r, "COO_GERENCIAL") >= 1;
        if (comECF) {
            d2.NUM_FAB = Texto(r, "ECF_NUMERO_SERIE");
            d2.MF_ADICIONAL = Texto(r, "ECF_MF_ADICIONAL");
            d2.TIPO_ECF = Texto(r, "ECF_TIPO");
            d2.MARCA_ECF = Texto(r, "ECF_MARCA");
            d2.MODELO_ECF = Texto(r, "ECF_MODELO");
        }
        // Written whether or not the printer's data was: null gives empty text, while a stored 0
        // gives "0".
        d2.COO = Numero(r, "COO_GERENCIAL");
        const qint64 dav = r.Inteiro64(QStringLiteral("ID_DAV"));
        // Padded to thirteen digits: DAV 42 becomes "0000000000042". The unpadded number is kept
        // in `dav`, since it is the key of the item query below.
        d2.NUM_DAV = QStringLiteral("%1").arg(dav, 13, 10, QLatin1Char('0'));
        d2.DT_DAV = NaUF(r, "DT_CADASTRO", uf);
        d2.TIT_DAV = QStringLiteral("ORCAMENTO");
        d2.VLT_DAV = Moeda(r, "VL_TOTAL");
        d2.COO_DFV = Numero(r, "COO_CUPOM");
        d2.NUMERO_ECF = Numero(r, "ID_ECF");
        d2.NOME_CLIENTE = Texto(r, "CLIENTE_NOME");
        d2.CPF_CNPJ = LimparDocumentoPAF(Texto(r, "CLIENTE_CPF_CNPJ"));
        d2.RegistroValido = true;

        itens.Definir(QStringLiteral("DAV"), dav);
        TResultado i = itens.Abrir(tx);
        // Items go into the list of their own D2, which keeps each D3 tied to its document without
        // repeating the DAV's number.
        while (i.Proximo()) {
            TRegistroD3& d3 = d2.RegistroD3.New();
            d3.DT_INCLUSAO = NaUF(i, "DT_INCLUSAO", uf);
            d3.NUM_ITEM = Inteiro(i, "ID_ITEM");
            d3.COD_ITEM = Numero(i, "ID_PRODUTO");
            d3.DESC_ITEM = Texto(i, "DESCRICAO");
            d3.QTDE_ITEM = Moeda(i, "QUANTIDADE");
            d3.UNI_ITEM = Texto(i, "UNIDADE");
            d3.VL_UNIT = Moeda(i, "VL_UNITARIO");
            d3.VL_DESCTO = Moeda(i, "VL_DESCONTO");
            d3.VL_ACRES = Moeda(i, "VL_ACRESCIMO");
            d3.VL_TOTAL = Moeda(i, "VL_TOTAL");
            d3.SIT_TRIB = Texto(i, "ALIQUOTA_TIPO");
            d3.ALIQ = Moeda(i, "ALIQUOTA_VALOR");
            // Cancelled items are not filtered out by the query; they are listed and this
            // indicator tells them apart.
            d3.IND_CANC = Texto(i, "CANCELADO");
            // A weighed item keeps its grams and the price its cents, as in J2.
            d3.DEC_QTDE_ITEM = 3;
            d3.DEC_VL_UNIT = 2;
            d3.RegistroValido = true;
        }
    }
}

// Lists the customer accounts opened in the period, whatever their situation, in order of opening.
// The CNPJ comes from the account's row, not from the company's.
void MontarRegistrosContasClientePAF(TTransacao& tx, const QString& uf, TExportadorPAFNFCe& exportador,
                                     const QDate& inicio, const QDate& fim) {
    TListaRegistros<TRegistroS2>& lista = exportador.Servicos.RegistroS2;
    lista.Clear();
    const TPeriodoNaUF periodo = PeriodoNaUF(uf, inicio, fim);
    TResultado r = tx.Consultar(
        QStringLiteral("select ID_CONTACLIENTE, CNPJ, DTHR_ABERTURA, SITUACAO, VL_TOTAL, RG_COO, RG_NUMSERIE, "
                       "CF_COO, CF_NUMSERIE from TB_CONTA_CLIENTE "
                       "where DTHR_ABERTURA >= :INICIO and DTHR_ABERTURA < :FIM order by DTHR_ABERTURA"),
        {{QStringLiteral("INICIO"), periodo.Inicio}, {QStringLiteral("FIM"), periodo.Fim}});
    TComando itens = tx.Preparar(
        QStringLiteral("select ID_PRODUTO, DESCR_PRODUTO, QUANTIDADE, UNIDADE, VL_UNITARIO from TB_CONTA_CLIENTE_ITEM "
                       "where ID_CONTACLIENTE = :CONTA order by ID_ITEM"));
    while (r.Proximo()) {
        TRegistroS2& s2 = lista.New();
        s2.CNPJ = Texto(r, "CNPJ");
        s2.DT_ABER = NaUF(r, "DTHR_ABERTURA", uf);
        s2.SITU = Texto(r, "SITUACAO");
        s2.VL_TOT = Moeda(r, "VL_TOTAL");
        // One pair of counter and serial number comes from the RG columns and the other from the
        // CF columns; a counter that is null or not above 0 is written empty, so no false "000000"
        // appears.
        s2.COO_CM = Contador(r, "RG_COO");
        s2.NUM_FAB_CM = Texto(r, "RG_NUMSERIE");
        s2.COO = Contador(r, "CF_COO");
        s2.NUM_FAB = Texto(r, "CF_NUMSERIE");
        // Only accounts in situation "A" carry their items. The test stands after the S2 fields
        // are filled, so the other accounts still have their own line, just without S3.
        if (s2.SITU != u"A") continue;
        itens.Definir(QStringLiteral("CONTA"), r.Inteiro64(QStringLiteral("ID_CONTACLIENTE")));
        TResultado i = itens.Abrir(tx);
        while (i.Proximo()) {
            TRegistroS3& s3 = s2.RegistroS3.New();
            s3.COD_ITEM = Numero(i, "ID_PRODUTO");
            s3.DESC_ITEM = Texto(i, "DESCR_PRODUTO");
            s3.QTDE_ITEM = Moeda(i, "QUANTIDADE");
            s3.UNI_ITEM = Texto(i, "UNIDADE");
            s3.VL_UNIT = Moeda(i, "VL_UNITARIO");
        }
    }
}

// Needs U1 filled beforehand, since each J1 takes its CNPJ from there; called on its own with an
// empty U1, the lines would come out with an empty CNPJ.
void MontarRegistrosVendasPAF(TTransacao& tx, const QString& uf, TExportadorPAFNFCe& exportador, const QDate& inicio,
                              const QDate& fim) {
    TListaRegistros<TRegistroJ1>& lista = exportador.Vendas.RegistroJ1;
    lista.Clear();
    const QString cnpj = exportador.Identificacao.RegistroU1.CNPJ;
    const TPeriodoNaUF periodo = PeriodoNaUF(uf, inicio, fim);
    // Only the NFC-e of the period: a non-fiscal or still open coupon has no key nor number.
    TResultado r = tx.Consultar(
        QStringLiteral("select ECF, DT_EMISSAO, VL_SUBTOTAL, VL_DESCONTO, VL_ACRESCIMO, VL_TOTAL, DFE_NFCE_OFFLINE, "
                       "DFE_CHAVE, DFE_NUMERO, DFE_SERIE, CPF_CNPJ from TB_CUPOM "
                       "where DT_EMISSAO >= :INICIO and DT_EMISSAO < :FIM and DFE_MODELO = 65 "
                       "and coalesce(trim(DFE_CHAVE), '') <> '' order by DT_EMISSAO, ECF"),
        {{QStringLiteral("INICIO"), periodo.Inicio}, {QStringLiteral("FIM"), periodo.Fim}});
    // An item is found by the coupon's pair of ECF and issue moment, not by the key of the note.
    // The description comes from the product table, joined by product code.
    TComando itens = tx.Preparar(QStringLiteral(
        "select I.ID_PRODUTO, P.DESCRICAO, I.QUANTIDADE, I.UNIDADE, I.VL_UNITARIO, I.VL_DESCONTO, I.VL_ACRESCIMO, "
        "I.VL_TOTAL, I.ALIQUOTA_TIPO, I.ALIQUOTA_VALOR from TB_CUPOM_ITEM I "
        "join TB_PRODUTO P on P.ID_PRODUTO = I.ID_PRODUTO "
        "where I.ECF = :ECF and I.DT_EMISSAO = :EMISSAO order by I.ID_ITEM"));
    while (r.Proximo()) {
        TRegistroJ1& j1 = lista.New();
        j1.CNPJ = cnpj;
        j1.DATA_EMISSAO = NaUF(r, "DT_EMISSAO", uf);
        j1.SUBTOTAL = Moeda(r, "VL_SUBTOTAL");
        j1.DESC_SUBTOTAL = Moeda(r, "VL_DESCONTO");
        j1.ACRES_SUBTOTAL = Moeda(r, "VL_ACRESCIMO");
        j1.INDICADOR_DESC = QStringLiteral("V");
        j1.INDICADOR_ACRES = QStringLiteral("V");
        j1.VALOR_LIQUIDO = Moeda(r, "VL_TOTAL");
        const QString offline = Texto(r, "DFE_NFCE_OFFLINE");
        // "S" gives 9, the NFC-e emission type for offline contingency, and "N" gives 1, normal
        // emission. Any other content, null included, leaves the type empty and does not claim
        // either.
        j1.TIPOEMISSAO = offline == u"S" ? QStringLiteral("9") : offline == u"N" ? QStringLiteral("1") : QString();
        j1.CHAVE_NF = Texto(r, "DFE_CHAVE");
        j1.NUMERO_NOTA = Numero(r, "DFE_NUMERO");
        j1.SERIE_NOTA = Numero(r, "DFE_SERIE");
        j1.CPFCNPJ_CLIENTE = LimparDocumentoPAF(Texto(r, "CPF_CNPJ"));
        j1.RegistroValido = true;
        // A note issued normally ends here with its J1 only; the items are read just for the
        // offline ones, which also saves a query per note.
        if (j1.TIPOEMISSAO != u"9") continue;

        itens.Definir(QStringLiteral("ECF"), r.Inteiro(QStringLiteral("ECF")));
        // The stored moment is used, not j1.DATA_EMISSAO: that one is already on the state's clock
        // and would match no item wherever this clock differs from the computer's.
        itens.Definir(QStringLiteral("EMISSAO"), r.DataHora(QStringLiteral("DT_EMISSAO")));
        TResultado i = itens.Abrir(tx);
        int numero = 0;
        while (i.Proximo()) {
            TRegistroJ2& j2 = j1.RegistroJ2.New();
            j2.DATA_EMISSAO = j1.DATA_EMISSAO;
            // Items are numbered by their place in the result, starting again at 1 for each note.
            // If the stored item ids are 1, 2 and 4, the lines say 1, 2 and 3.
            j2.NUMERO_ITEM = QString::number(++numero);
            j2.CODIGO_PRODUTO = Numero(i, "ID_PRODUTO");
            j2.DESCRICAO = Texto(i, "DESCRICAO");
            j2.QUANTIDADE = Moeda(i, "QUANTIDADE");
            j2.UNIDADE = Texto(i, "UNIDADE");
            j2.VALOR_UNITARIO = Moeda(i, "VL_UNITARIO");
            j2.DESCONTO_ITEM = Moeda(i, "VL_DESCONTO");
            j2.ACRESCIMO_ITEM = Moeda(i, "VL_ACRESCIMO");
            j2.VALOR_LIQUIDO = Moeda(i, "VL_TOTAL");
            // The same type and rate that P2 shows apart become one code here: "T" with 18.00 is
            // written "T1800".
            j2.TOTALIZADOR_PARCIAL = TotalizadorParcialPAF(Texto(i, "ALIQUOTA_TIPO"), Moeda(i, "ALIQUOTA_VALOR"));
            j2.CASAS_DECIMAIS_QTDE = QStringLiteral("3");
            j2.CASAS_DECIMAIS_VAL_UNIT = QStringLiteral("2");
            // Number, series and key are copied from the parent J1, so an item line names its note
            // by itself and cannot disagree with it.
            j2.NUMERO_NOTA = j1.NUMERO_NOTA;
            j2.SERIE_NOTA = j1.SERIE_NOTA;
            j2.CHAVE_NF = j1.CHAVE_NF;
            j2.RegistroValido = true;
        }
    }
}

// Fills the blocks in memory only; writing a file is left to the caller. An exception from any
// query leaves the exporter partly filled, since its registers were reset at the start.
void MontarRegistrosPAFNFCe(TConexao& conexao, const TRegistro& empresa, const QList<int>& produtos,
                            const TRegistrarLogPAF& log, const TVerificarIntegridadeTabela& verificar,
                            TExportadorPAFNFCe& exportador, const QDate& inicio, const QDate& fim) {
    // Tested before anything is touched, so a missing control leaves the exporter's earlier
    // content as it was.
    if (!verificar) throw EInvalidOpException(QStringLiteral("Controle das tabelas fiscais nao configurado."));
    // The log is optional: calling an empty std::function would throw, so the test is made once
    // here and not at each message.
    const auto registrar = [&log](const QString& linha) {
        if (log) log(linha);
    };
    exportador.IniciarRegistros();
    // One transaction serves all blocks, so a sale recorded while they are being read cannot show
    // up in one block and be absent from another.
    TTransacao tx = conexao.IniciarTransacao(Leitura());

    registrar(QStringLiteral("Gravando Registro U1"));
    TRegistroU1& u1 = exportador.Identificacao.RegistroU1;
    u1.CNPJ = LimparDocumentoPAF(Texto(empresa, "CNPJ"));
    u1.IE = LimparDocumentoPAF(Texto(empresa, "INSCR_ESTADUAL"));
    u1.IM = LimparDocumentoPAF(Texto(empresa, "INSCR_MUNICIPAL"));
    u1.RAZAOSOCIAL = Texto(empresa, "RAZAO_SOCIAL");
    // Starts as false and is raised only by the checks at the end; resetting it here keeps a mark
    // from an earlier run out of this one.
    u1.InclusaoExclusao = false;

    registrar(QStringLiteral("Gravando Registro A2: %1 %2")
                  .arg(inicio.toString(QStringLiteral("dd/MM/yyyy")), fim.toString(QStringLiteral("dd/MM/yyyy"))));
    MontarRegistrosAutorizacoesPAF(tx, exportador, inicio, fim);
    registrar(QStringLiteral("Gravando Registro P2"));
    MontarRegistrosProdutosPAF(tx, empresa, exportador);
    registrar(QStringLiteral("Gravando Registro E2"));
    MontarRegistrosEstoquePAF(tx, empresa, exportador, produtos);
    registrar(QStringLiteral("Gravando Registro D2"));
    MontarRegistrosDAVPAF(tx, empresa, exportador, inicio, fim);
    registrar(QStringLiteral("Gravando Registro S2/S3"));
    MontarRegistrosContasClientePAF(tx, UFEmpresa(empresa), exportador, inicio, fim);
    MontarRegistrosVendasPAF(tx, UFEmpresa(empresa), exportador, inicio, fim);
    // The reading ends before the checks begin. `verificar` receives just the table's name and so
    // does not work on this snapshot.
    tx.Confirmar();

    registrar(QStringLiteral("Verificando integridade dos dados das tabelas..."));
    for (const QString& tabela : TabelasControladasInEx()) {
        registrar(QStringLiteral("Verificando integridade dos dados das tabelas %1...").arg(tabela));
        // One table out of step is enough to mark U1, so the loop stops there; the tables after it
        // are neither checked nor logged.
        if (!verificar(tabela)) {
            u1.InclusaoExclusao = true;
            break;
        }
    }
}

// Adds up the month's sales per buyer in a map, turns each group into a Z4, then completes the
// other Z registers and has the file written. Unlike the period blocks, it opens its own
// transaction and does not depend on U1.
void MontarVendasIdentificadasPAF(int mes, int ano, const QString& cpfCnpj, TExportadorPAFNFCe& exportador,
                                  const TIdentificacaoAplicativo& identificacao, const TRegistro& empresa,
                                  TConexao& conexao, const QString& arquivo) {
    const QDate inicio(ano, mes, 1);
    // Month 13 or month 0 makes the date invalid and is refused here, before the date arithmetic
    // and the query.
    if (!inicio.isValid()) throw EArgumentException(QStringLiteral("Informe um mes e um ano validos."));
    // The last day is found by going one month ahead and one day back, which settles month lengths
    // and leap years: 1 February 2024 goes to 1 March and back to 29 February.
    const QDate fim = inicio.addMonths(1).addDays(-1);
    const QString uf = UFEmpresa(empresa);
    const TPeriodoNaUF periodo = PeriodoNaUF(uf, inicio, fim);
    // One buyer is the 14 digits its line prints: "000" + a CPF beginning with 00 is a valid CNPJ too,
    // and both spellings are the same line. A filter with no digit matches nobody, never everybody.
    const auto impresso = [](const QString& documento) { return documento.rightJustified(14, u'0'); };
    const QString filtro = DocumentoCompradorPAF(cpfCnpj);
    // An empty filter must stay empty: padded, it would become fourteen zeros and could equal a
    // document made of zeros. Left empty it equals no printed document, as those have at least 14
    // characters.
    const QString filtroImpresso = filtro.isEmpty() ? QString() : impresso(filtro);
    // Decided by the text typed, not by its digits: blanks mean no filter, while "---" is a filter
    // that finds nobody.
    const bool filtrar = !cpfCnpj.trimmed().isEmpty();

    TPAF_Z& z = exportador.VendasIdentificadas;
    z.RegistroZ4.Clear();
    // The running sum of one buyer. Digitado, COO and Inicio are set by the first sale and then
    // kept; Total and Fim change with each sale.
    struct TAcumulado {
        QString Digitado, COO;
        Currency Total;
        QDateTime Inicio, Fim;
    };
    // By the printed document of each buyer.
    std::map<QString, TAcumulado> porDocumento;
    {
        TTransacao tx = conexao.IniciarTransacao(Leitura());
        TResultado r = tx.Consultar(
            QStringLiteral("select CPF_CNPJ, VL_TOTAL, DT_EMISSAO, COO from TB_CUPOM "
                           "where DT_EMISSAO >= :INICIO and DT_EMISSAO < :FIM "
                           "and coalesce(trim(CPF_CNPJ), '') <> '' and DFE_MODELO = 65 "
                           "and coalesce(trim(DFE_CHAVE), '') <> '' and SITUACAO = 'F' "
                           "and coalesce(CANCELADO, 'N') <> 'S' and (DFE_STATUS in (100, 150) "
                           "or (DFE_NFCE_OFFLINE = 'S' and DFE_STATUS is null)) order by DT_EMISSAO"),
            {{QStringLiteral("INICIO"), periodo.Inicio}, {QStringLiteral("FIM"), periodo.Fim}});
        while (r.Proximo()) {
            const QString digitado = Texto(r, "CPF_CNPJ");
            const QString documento = DocumentoCompradorPAF(digitado);
            // A row whose document comes out empty is skipped even without a filter, since it
            // names no buyer to add to.
            if (documento.isEmpty() || (filtrar && impresso(documento) != filtroImpresso)) continue;
            // The first sale of a buyer creates the entry, later ones find it. "123.456.789-09"
            // and "12345678909" fall under the same key and give one Z4.
            TAcumulado& a = porDocumento[impresso(documento)];
            const QDateTime emissao = NaUF(r, "DT_EMISSAO", uf);
            a.Total += Moeda(r, "VL_TOTAL");
            // An invalid Inicio marks a group that has had no sale yet. Because the query is
            // ordered by DT_EMISSAO, this first row is the earliest sale and the last one to set
            // Fim is the latest; without that order the three kept values and the end date would
            // be arbitrary.
            if (!a.Inicio.isValid()) {
                a.Inicio = emissao;
                a.Digitado = digitado;
                a.COO = Numero(r, "COO");
            }
            a.Fim = emissao;
        }
    }
    // In the order of the digits of the document each buyer is (as its first sale typed it).
    std::vector<const TAcumulado*> ordem;
    // Pointers are enough for sorting: the map is not changed from here on, so its entries stay
    // where they are.
    for (const auto& grupo : porDocumento)
        ordem.push_back(&grupo.second);
    // Compared as text without the padding, which differs from the map's own order: a CPF
    // beginning with 9 comes after a CNPJ beginning with 1, though its padded key begins with
    // "000". Equal documents keep the map's order.
    std::stable_sort(ordem.begin(), ordem.end(), [](const TAcumulado* x, const TAcumulado* y) {
        return DocumentoCompradorPAF(x->Digitado) < DocumentoCompradorPAF(y->Digitado);
    });
    for (const TAcumulado* grupo : ordem) {
        const TAcumulado& a = *grupo;
        TRegistroZ4& z4 = z.RegistroZ4.New();
        z4.CPF_CNPJ = a.Digitado;
        z4.VL_TOTAL_VENDAS = a.Total;
        z4.DATA_INI = a.Inicio;
        z4.DATA_FIM = a.Fim;
        z4.COO = a.COO;
    }
    // Raised before the other registers are filled and before the file is generated, so an empty
    // month, or a filter that matched nobody, writes no file.
    if (z.RegistroZ4.Count() == 0) throw EExportacaoPAF(QString::fromUtf8(SemVendasIdentificadasPAF));

    TRegistroZ1& z1 = z.RegistroZ1;
    z1.CNPJ = Texto(empresa, "CNPJ");
    z1.IE = Texto(empresa, "INSCR_ESTADUAL");
    z1.IM = Texto(empresa, "INSCR_MUNICIPAL");
    z1.RAZAOSOCIAL = Texto(empresa, "RAZAO_SOCIAL");
    z1.UF = Texto(empresa, "UF").toUpper();
    // Z1 identifies the shop, Z2 the developer of the program; the latter comes from the program's
    // identification and not from the database.
    TRegistroZ2& z2 = z.RegistroZ2;
    z2.CNPJ = identificacao.Desenvolvedor.CNPJ;
    z2.IE = identificacao.Desenvolvedor.IE;
    z2.IM = identificacao.Desenvolvedor.IM;
    z2.RAZAOSOCIAL = identificacao.Desenvolvedor.RazaoSocial;
    z2.UF = identificacao.Desenvolvedor.UF;
    z.RegistroZ3.NOME = identificacao.Nome;
    z.RegistroZ3.VERSAO = identificacao.Versao;
    z.RegistroZ9.TOT_REG = 0;
    // Comes last, since the generator takes its lines from the registers filled above.
    exportador.GerarVendasIdentificadas(arquivo);
}

} // namespace Kestro::PDV::Fiscal
