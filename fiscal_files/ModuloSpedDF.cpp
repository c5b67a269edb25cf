/*
 * Generates the fiscal book file of a period from database rows. GerarArquivoSpedDF creates a
 * fresh TDtmSpedDF, whose constructor sets the text format, stores the period in it and then fills
 * block 0 and block C before saving to a temporary name and signing. Both fillers read the stored
 * dates, so these must be set first. The helpers at the top convert columns to the record's field
 * types and decide what null values and absent rows become.
 */
#include "fiscal_files/ModuloSpedDF.h"

#include <QDir>
#include <QFileInfo>
#include <cmath>

#include "fiscal_files/ArquivoFiscal.h"
#include "fiscal_files/ConversaoVariant.h"
#include "foundation/core/ArquivoAtomico.h"
#include "foundation/database/Transacao.h"

namespace Kestro::PDV::Fiscal {

using namespace Kestro::BancoDados;

namespace {

// An absent row reads as blank text, so PreencherBloco0 needs no separate path for a missing
// company or accountant.
QString Texto(const std::optional<TRegistro>& r, const char* coluna) {
    return r ? r->Texto(QString::fromLatin1(coluna)).trimmed() : QString();
}

// An integer column, or a text one read as an integer; 0 for null or anything else.
int Inteiro(const std::optional<TRegistro>& r, const char* coluna) {
    if (!r) return 0;
    const TValor& v = r->Valor(QString::fromLatin1(coluna));
    switch (v.Tipo()) {
    case TTipoValor::Inteiro32: return v.ComoInteiro();
    case TTipoValor::Texto: return VariantParaInteiro(v.ComoTexto());
    default: return v.Nulo() ? 0 : VariantParaInteiro(v.ComoTexto());
    }
}

// Four decimals kept: more (a sum of products) rounded half to even.
Currency Moeda(const TRegistro& r, const char* coluna) {
    const TValor& v = r.Valor(QString::fromLatin1(coluna));
    // FromRaw counts ten-thousandths, hence the factor. In the default floating-point mode
    // nearbyint sends ties to the even neighbour: 0.03125 gives 312.5, then 312, that is 0.0312.
    if (v.Tipo() == TTipoValor::Real) return Currency::FromRaw(qint64(std::nearbyint(v.ComoReal() * 10000.0)));
    if (v.Tipo() != TTipoValor::Decimal || v.ComoDecimal().Casas <= 4) return v.ComoMoeda();
    const TDecimal d = v.ComoDecimal();
    // Becomes 10 to the power of the surplus decimals: with six decimals the loop runs twice and
    // gives 100.
    qint64 divisor = 1;
    for (int i = 4; i < d.Casas; ++i)
        divisor *= 10;
    qint64 q = d.Mantissa / divisor;
    const qint64 resto = d.Mantissa % divisor;
    // Twice the remainder is compared with the divisor, which finds the half without fractions.
    // Mantissa 1234550 with six decimals gives q 12345 and remainder 50; 100 equals the divisor
    // and q is odd, so it becomes 12346 (1.2346). Mantissa 1234450 gives the even 12344, which
    // stays.
    const qint64 dobro = 2 * (resto < 0 ? -resto : resto);
    // The direction comes from the mantissa, because q can be 0 and carry no sign: -0.00006 has
    // mantissa -6 with five decimals, q 0 and remainder -6, and must become -1 (-0.0001).
    if (dobro > divisor || (dobro == divisor && (q % 2) != 0)) q += d.Mantissa < 0 ? -1 : 1;
    return Currency::FromRaw(q);
}

// Accepts both column kinds: the NF-e and coupon queries select DT_EMISSAO as stored, while the
// consumer invoice query casts it to a date.
QDate Data(const TRegistro& r, const char* coluna) {
    const TValor& v = r.Valor(QString::fromLatin1(coluna));
    return v.Tipo() == TTipoValor::DataHora ? v.ComoDataHora().date() : v.ComoData();
}

// A null number leaves the field blank instead of writing a 0 that would look like a document
// number.
QString Numero(const TRegistro& r, const char* coluna) {
    return r.Nulo(QString::fromLatin1(coluna)) ? QString() : QString::number(r.Inteiro64(QString::fromLatin1(coluna)));
}

// The consumer's document by its digits: fewer than 14 is a CPF, more than
// 11 a CNPJ (12 and 13 fill both, as the layout's readers expect).
void Consumidor(const QString& documento, QString& cpf, QString& cnpj) {
    // Counting happens after punctuation is removed. Eleven digits fill only cpf, fourteen only
    // cnpj, and a document without digits leaves both empty. Both outputs are assigned on every
    // call.
    const QString d = NFe::ApenasNumeros(documento);
    cpf = !d.isEmpty() && d.size() < 14 ? d : QString();
    cnpj = d.size() > 11 ? d : QString();
}

} // namespace

// The name is precise to the second, so two generations with the same moment share one name. 5
// March 2024 at 14:07:09 gives "SpeedDF_05032024140709.txt".
QString NomeArquivoSpedDF(const QDateTime& momento) {
    return QStringLiteral("SpeedDF_%1.txt").arg(momento.toString(QStringLiteral("ddMMyyyyHHmmss")));
}

TDtmSpedDF::TDtmSpedDF() {
    KacLFD.SetDelimitador(QStringLiteral("|"));
    KacLFD.SetTrimString(true);
    KacLFD.SetCurMascara(QStringLiteral("#0.00"));
    // A "|" typed into a name or an address would shift the fields after it.
    KacLFD.SetReplaceDelimitador(true);
}

void TDtmSpedDF::PreencherBloco0(const std::optional<TRegistro>& empresa, const std::optional<TRegistro>& contador) {
    TBloco_0& b = KacLFD.Bloco_0();
    // The New calls return a reference to a record that KacLFD already holds, so filling it is
    // enough and nothing is added afterwards.
    TRegistro0000& r0000 = b.Registro0000New();
    r0000.COD_VER = TKacLVersaoLeiaute::vlVersao2000;
    r0000.COD_FIN = TKacLCodFinalidade::ralRegular;
    r0000.DT_INI = FDataInicial;
    r0000.DT_FIN = FDataFinal;
    r0000.NOME = Texto(empresa, "RAZAO_SOCIAL");
    r0000.FANTASIA = Texto(empresa, "NOME_FANTASIA");
    r0000.CNPJ = Texto(empresa, "CNPJ");
    r0000.UF = Texto(empresa, "UF");
    r0000.IE = Texto(empresa, "INSCR_ESTADUAL");
    // A blank or absent value becomes 0 here, since the field is a number and cannot be left empty
    // like the texts.
    r0000.COD_MUN = Inteiro(empresa, "COD_IBGE");
    r0000.IM = Texto(empresa, "INSCR_MUNICIPAL");
    r0000.SUFRAMA = Texto(empresa, "SUFRAMA");
    r0000.COD_CONTEUDO = TKacConteudoArquivo::coDocFiscal;
    r0000.NIRE = Inteiro(empresa, "NIRE");

    // Always marked as having data, because the records 0005, 0100 and 0125 are added below
    // whatever the rows contain.
    b.Registro0001New().IND_MOV = TKacLIndicadorMovimento::imlComDados;

    TRegistro0005& r0005 = b.Registro0005New();
    r0005.NOMERESP = Texto(empresa, "NOME_FANTASIA");
    r0005.CEP = NFe::ApenasNumeros(Texto(empresa, "CEP"));
    r0005.ENDERECO = Texto(empresa, "ENDERECO");
    r0005.NUM = Texto(empresa, "NUMERO");
    r0005.COMPL = Texto(empresa, "COMPLEMENTO");
    r0005.BAIRRO = Texto(empresa, "BAIRRO");
    // CEP_CP, CP and FAX have no source column and are set to fixed empty values.
    r0005.CEP_CP.clear();
    r0005.CP = 0;
    r0005.FONE = Texto(empresa, "FONE");
    r0005.FAX.clear();
    r0005.EMAIL = Texto(empresa, "EMAIL");

    // Written even without an accountant row: the texts are then blank and COD_MUN is 0.
    TRegistro0100& r0100 = b.Registro0100New();
    r0100.NOME = Texto(contador, "NOME");
    r0100.CPF = Texto(contador, "CPF");
    r0100.CRC = Texto(contador, "CRC");
    r0100.CNPJ = Texto(contador, "CNPJ");
    r0100.CEP = NFe::ApenasNumeros(Texto(contador, "CEP"));
    r0100.ENDERECO = Texto(contador, "ENDERECO");
    r0100.NUM = Texto(contador, "NUMERO");
    r0100.COMPL = Texto(contador, "COMPLEMENTO");
    r0100.BAIRRO = Texto(contador, "BAIRRO");
    r0100.FONE = Texto(contador, "FONE");
    r0100.FAX.clear();
    r0100.EMAIL = Texto(contador, "EMAIL");
    r0100.COD_MUN = Inteiro(contador, "COD_IBGE");

    // Takes its values from the same accountant row as record 0100, but identifies the person by
    // CPF alone.
    TRegistro0125& r0125 = b.Registro0125New();
    r0125.NOME = Texto(contador, "NOME");
    r0125.CPF = Texto(contador, "CPF");
    r0125.CNPJ.clear();
    r0125.FONE = Texto(contador, "FONE");
    r0125.FAX.clear();
    r0125.EMAIL = Texto(contador, "EMAIL");
}

void TDtmSpedDF::PreencherBlocoC(TConexao& conexao) {
    TBloco_C& c = KacLFD.Bloco_C();
    c.RegistroC001New().IND_MOV = TKacLIndicadorMovimento::imlComDados;
    // Snapshot isolation gives the three queries one common view of the database. A sale committed
    // while they run cannot show up in one of them and be missing from another.
    TTransacao tx = conexao.IniciarTransacao({TIsolamento::Instantaneo, true, 0});

    // The cast to a date makes the last day count in full: with a final date of 31 March, a
    // document issued that day at 23:59 is included. ID_NFE settles the order of documents with
    // equal times.
    TResultado nfe = tx.Consultar(
        QStringLiteral("select SERIE, ID_NFE, CHAVE, DT_EMISSAO, DT_EMISSAO as DT_DOCUMENTO, VL_TOTAL, VL_PRODUTO "
                       "from TB_NFE where cast(DT_EMISSAO as date) between :DT_INICIAL and :DT_FINAL "
                       "order by DT_EMISSAO, ID_NFE"),
        {{QStringLiteral("DT_INICIAL"), FDataInicial}, {QStringLiteral("DT_FINAL"), FDataFinal}});
    while (nfe.Proximo()) {
        TRegistroC020& r = c.RegistroC020New();
        r.IND_OPER = TKacLTipoOperacao::tplSaidaPrestacao;
        r.IND_EMIT = TKaclEmitente::edlEmissaoPropria;
        r.COD_MOD = QStringLiteral("55");
        r.COD_SIT = TKaclSituacaoDocto::sdlRegular;
        r.SER = nfe.Texto(QStringLiteral("SERIE")).trimmed();
        r.NUM_DOC = Numero(nfe, "ID_NFE");
        r.CHV_NFE = nfe.Texto(QStringLiteral("CHAVE")).trimmed();
        r.DT_EMIS = Data(nfe, "DT_EMISSAO");
        r.DT_DOC = Data(nfe, "DT_DOCUMENTO");
        r.VL_DOC = Moeda(nfe, "VL_TOTAL");
        r.IND_PGTO = TKaclTipoPagamento::tplVista;
        r.VL_MERC = Moeda(nfe, "VL_PRODUTO");
        r.IND_FRT = TKacTipoFrete::tflSemIndicacaoFrete;
    }

    // Coupons that were consumer invoices, and the consumer invoices
    // themselves, both by day; a row present in both with the same values
    // is written once.
    TResultado nf = tx.Consultar(
        QStringLiteral(
            "select cast(C.NFCONSUMIDOR_SERIE as varchar(3)) as SERIE, "
            "cast(C.NFCONSUMIDOR_SUBSERIE as varchar(3)) as SUBSERIE, C.NFCONSUMIDOR_NUMERO as NUMERO_NF, "
            "cast(C.DT_EMISSAO as date) as DT_EMISSAO, cast(C.CPF_CNPJ as varchar(20)) as CPF_CNPJ, "
            "cast(coalesce(C.VL_SUBTOTAL, 0) as numeric(18,4)) as VL_MERCADORIA, "
            "cast(coalesce(C.VL_TOTAL, 0) as numeric(18,4)) as VL_TOTAL, "
            "cast(coalesce(C.VL_DESCONTO, 0) as numeric(18,4)) as VL_DESCONTO "
            "from TB_CUPOM C where cast(C.DT_EMISSAO as date) between :DT_INICIAL and :DT_FINAL "
            "and C.NFCONSUMIDOR_NUMERO > 0 "
            "union "
            "select cast(N.SERIE as varchar(3)), cast(N.SUBSERIE as varchar(3)), N.NUMERO_NF, "
            "cast(N.DT_EMISSAO as date), cast(L.CPF_CNPJ as varchar(20)), "
            "cast(coalesce(sum(I.VL_UNITARIO * I.QUANTIDADE), 0) as numeric(18,4)), "
            "cast(coalesce(sum(I.VL_TOTAL), 0) as numeric(18,4)), "
            "cast(coalesce(sum(I.VL_DESCONTO), 0) as numeric(18,4)) "
            "from TB_NFCONSUMIDOR N left join TB_CLIENTE L on L.ID_CLIENTE = N.ID_CLIENTE "
            "left join TB_NFCONSUMIDOR_ITEM I on I.ID_NFCONSUMIDOR = N.ID_NFCONSUMIDOR "
            "where cast(N.DT_EMISSAO as date) between :DT_INICIAL and :DT_FINAL "
            "group by N.ID_NFCONSUMIDOR, N.SERIE, N.SUBSERIE, N.NUMERO_NF, cast(N.DT_EMISSAO as date), L.CPF_CNPJ "
            "order by 4, 3, 1"),
        {{QStringLiteral("DT_INICIAL"), FDataInicial}, {QStringLiteral("DT_FINAL"), FDataFinal}});
    while (nf.Proximo()) {
        TRegistroC550& r = c.RegistroC550New();
        Consumidor(nf.Texto(QStringLiteral("CPF_CNPJ")), r.CPF_CONS, r.CNPJ_CONS);
        r.COD_MOD = QStringLiteral("02");
        r.COD_SIT = TKaclSituacaoDocto::sdlRegular;
        r.SER = nf.Texto(QStringLiteral("SERIE")).trimmed();
        r.SUB = nf.Texto(QStringLiteral("SUBSERIE")).trimmed();
        r.NUM_DOC = Numero(nf, "NUMERO_NF");
        r.DT_DOC = Data(nf, "DT_EMISSAO");
        r.VL_DOC = Moeda(nf, "VL_TOTAL");
        r.VL_DESC = Moeda(nf, "VL_DESCONTO");
        r.VL_MERC = Moeda(nf, "VL_MERCADORIA");
    }

    // The left join is what makes a missing terminal visible: its coupon still arrives, with
    // ECF_ID null. An inner join would silently drop the sale from the file.
    TResultado cupom = tx.Consultar(
        QStringLiteral("select V.CANCELADO, V.CPF_CNPJ, V.ECF, E.ECF_ID, E.NUMERO_SERIE, V.COO, V.DT_EMISSAO, "
                       "V.VL_TOTAL, V.VL_DESCONTO, V.VL_ACRESCIMO from VW_CUPOM V "
                       "left join TB_ECF E on E.ECF_ID = V.ECF "
                       "where cast(V.DT_EMISSAO as date) between :DT_INICIAL and :DT_FINAL "
                       "order by V.DT_EMISSAO, V.ECF"),
        {{QStringLiteral("DT_INICIAL"), FDataInicial}, {QStringLiteral("DT_FINAL"), FDataFinal}});
    while (cupom.Proximo()) {
        // Tested before the record is created. The exception also ends the generation before
        // SaveFileTXT, so one unregistered terminal stops the whole file.
        if (cupom.Nulo(QStringLiteral("ECF_ID")))
            throw EArquivoSpedDF(
                QStringLiteral(
                    "Cupom do caixa %1 emitido em %2 sem o terminal cadastrado em TB_ECF. Registre o terminal "
                    "antes de gerar o arquivo.")
                    .arg(cupom.Inteiro(QStringLiteral("ECF")))
                    .arg(cupom.DataHora(QStringLiteral("DT_EMISSAO")).toString(QStringLiteral("dd/MM/yyyy HH:mm:ss"))));
        TRegistroC600& r = c.RegistroC600New();
        Consumidor(cupom.Texto(QStringLiteral("CPF_CNPJ")), r.CPF_CONS, r.CNPJ_CONS);
        r.COD_MOD = QStringLiteral("2D");
        // A cancelled coupon is still written, with its values, and differs only in this code.
        // Just the exact text "S" counts as cancelled.
        r.COD_SIT = cupom.Texto(QStringLiteral("CANCELADO")) == u"S" ? TKaclSituacaoDocto::sdlCancelado
                                                                     : TKaclSituacaoDocto::sdlRegular;
        r.ECF_CX = cupom.Inteiro(QStringLiteral("ECF"));
        // Comes from TB_ECF, not from the coupon view, which is why the terminal must be
        // registered.
        r.ECF_FAB = cupom.Texto(QStringLiteral("NUMERO_SERIE")).trimmed();
        r.NUM_DOC = Numero(cupom, "COO");
        r.DT_DOC = Data(cupom, "DT_EMISSAO");
        r.VL_DOC = Moeda(cupom, "VL_TOTAL");
        r.VL_DESC_ICMS = Moeda(cupom, "VL_DESCONTO");
        r.VL_ACMO_ICMS = Moeda(cupom, "VL_ACRESCIMO");
    }
    // The queries only read, so this merely ends the transaction; it is reached once all three
    // results have been consumed.
    tx.Confirmar();
}

QString TDtmSpedDF::GerarArquivoSpedDF(const QDate& inicio, const QDate& fim, const QDateTime& momento,
                                       TConexao& conexao, const QString& diretorio,
                                       const TAbrirConsultaSpedDF& abrirEmpresa,
                                       const TAbrirConsultaSpedDF& abrirContador,
                                       const TAssinarArquivoSpedDF& assinarArquivo) {
    // Made absolute and normalized once, so the folder given to KacLFD and the returned name agree
    // even if the working directory changes meanwhile.
    QString pasta = QDir::cleanPath(QFileInfo(diretorio).absoluteFilePath());
    // mkpath also succeeds when the folder already exists, so false means a real failure.
    if (!QDir().mkpath(pasta)) throw EArquivo(QStringLiteral("Nao foi possivel criar o diretorio do arquivo fiscal."));
    const QString destino = pasta + u'/' + NomeArquivoSpedDF(momento);

    // A new object for each call, so no record of an earlier period can end up in this file.
    TDtmSpedDF modulo;
    modulo.FDataInicial = inicio;
    modulo.FDataFinal = fim;
    // The first callback builds and saves the content, the second signs it. Both work on the
    // temporary name and never touch destino.
    GravarArquivoFiscal(
        destino,
        [&](const QString& temporario) {
            modulo.KacLFD.SetPath(pasta);
            // Only the bare name is taken from the temporary, while the folder comes from pasta,
            // so the temporary has to lie in that same folder.
            modulo.KacLFD.SetArquivo(QFileInfo(temporario).fileName());
            modulo.KacLFD.SetDT_INI(inicio);
            modulo.KacLFD.SetDT_FIN(fim);
            // Calling an empty std::function would throw, hence the tests; a missing query counts
            // as no row. C++ does not fix which of the two arguments is evaluated first, so
            // neither query may depend on the other.
            modulo.PreencherBloco0(abrirEmpresa ? abrirEmpresa() : std::nullopt,
                                   abrirContador ? abrirContador() : std::nullopt);
            modulo.PreencherBlocoC(conexao);
            // Comes after both blocks; an exception in either means that nothing is saved through
            // this call.
            modulo.KacLFD.SaveFileTXT();
        },
        [&](const QString& temporario) {
            // Without a signing function this step does nothing and raises no error.
            if (assinarArquivo) assinarArquivo(temporario);
        });
    return destino;
}

} // namespace Kestro::PDV::Fiscal
