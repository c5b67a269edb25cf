/*
 * Signs an NFC-e, gives it the protocol the options ask for and writes the result as the coupon's
 * row, item and payment. The XML is settled first because the key, the total and the protocol in
 * the rows are taken from it or from the answer to it. The three inserts share one timestamp text,
 * which ties the rows together along with the terminal.
 */
#include "testsupport/fiscal/CupomHistoricoTeste.h"

#include <gtest/gtest.h>

#include <QLocale>

#include "nfce/sefaz/ssl/DFeSSL.h"

namespace Kestro::Teste {

// The XML declaration is dropped because it may stand only at the very start of a document, and
// here the NFe goes inside another element.
QString NFeProcTeste(const QByteArray& nfe, const QByteArray& protNFe) {
    return QStringLiteral("<nfeProc versao=\"4.00\" xmlns=\"http://www.portalfiscal.inf.br/nfe\">") +
           QString::fromUtf8(SemDeclaracao(nfe)) + QString::fromUtf8(protNFe) + QStringLiteral("</nfeProc>");
}

// The receipt time is the current instant written with the offset -03:00, whatever the machine's
// time zone. `cstat` changes the status number alone; the xMotivo text stays the same.
QByteArray ProtNFeTeste(const QString& chave, const QString& protocolo, int cstat) {
    return "<protNFe versao=\"4.00\"><infProt><tpAmb>2</tpAmb><verAplic>SP_SIM_4.00</verAplic><chNFe>" +
           chave.toUtf8() + "</chNFe><dhRecbto>" +
           QDateTime::currentDateTime().toOffsetFromUtc(-3 * 3600).toString(Qt::ISODate).toUtf8() +
           "</dhRecbto><nProt>" + protocolo.toUtf8() + "</nProt><digVal>AAAA</digVal><cStat>" +
           QByteArray::number(cstat) + "</cStat><xMotivo>Autorizado o uso da NF-e</xMotivo></infProt></protNFe>";
}

TCupomHistorico InserirCupomHistorico(TBancoFiscalTeste& dados, TSimuladorSefaz* sefaz,
                                      const TOpcoesCupomHistorico& o) {
    TCupomHistorico c;
    c.Terminal = o.Terminal;
    c.COO = o.Numero;
    // Works on a copy of the caller's note. Number and series are always overwritten, while a
    // valid emission time is kept and the current time fills in for a missing one.
    TNFCeSimulada nota = o.Nota;
    nota.Numero = o.Numero;
    nota.Serie = SerieFiscalTeste;
    if (!nota.Emissao.isValid()) nota.Emissao = QDateTime::currentDateTime();
    c.Emissao = nota.Emissao;
    const TDocumentoAssinado assinado = NFCeAssinada(nota);
    c.Chave = assinado.Chave;
    // The simulator takes precedence over a protocol in the options. With a null `sefaz`,
    // Autorizar has no effect and the choice falls to the branches below.
    if (o.Autorizar && sefaz) {
        const QByteArray resposta =
            SSLPedidos().Enviar(EnvelopeSoap(QStringLiteral("NFeAutorizacao4"), EnviNFe({assinado.Xml})),
                                sefaz->Url(QStringLiteral("NFeAutorizacao4")), QStringLiteral("acao"));
        c.Protocolo = QString::fromUtf8(ValorXml(resposta, "nProt"));
        // On a mismatch the simulator's answer is printed with the failure, and the coupon is
        // still inserted with whatever protocol was read.
        EXPECT_EQ(c.Protocolo.size(), 15) << resposta.toStdString();
        c.XML = NFeProcTeste(assinado.Xml, ElementoXml(resposta, "protNFe"));
    } else if (!o.Protocolo.isEmpty()) {
        c.Protocolo = o.Protocolo;
        c.XML = NFeProcTeste(assinado.Xml, ProtNFeTeste(c.Chave, o.Protocolo, o.CStatProtocolo));
    } else {
        c.XML = QString::fromUtf8(SemDeclaracao(assinado.Xml));
    }
    // Appends a fourth decimal to the milliseconds, so 10:00:30.125 is stored as 10:00:30.1257.
    // c.Emissao keeps the shorter value, so looking the row up by equality with it finds nothing.
    const QString exata =
        QLocale::c().toString(c.Emissao, QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz")) + QStringLiteral("7");
    // Read back from the signed XML so that the coupon, its item and its payment all agree with
    // the vNF that was signed.
    const QString total = QString::fromUtf8(ValorXml(assinado.Xml, "vNF"));
    // The inner cast makes the timestamp parameter text, so its fourth decimal reaches the
    // database as written. A coupon that was only signed gets a null protocol, not an empty
    // string.
    dados.Sql(QStringLiteral("insert into TB_CUPOM (ECF, DT_EMISSAO, COO, ID_OPERADOR, SITUACAO, CANCELADO, VL_TOTAL, "
                             "VL_PAGO, VL_TROCO, DFE_MODELO, DFE_NUMERO, DFE_SERIE, DFE_CHAVE, DFE_XML, DFE_PROTOCOLO) "
                             "values (:T, cast(cast(:E as varchar(30)) as timestamp), :COO, :OP, 'F', 'N', cast(:V as "
                             "numeric(18,2)), cast(:V as numeric(18,2)), 0, 65, :N, :S, :K, :X, :P)"),
              {{"T", c.Terminal},
               {"E", exata},
               {"COO", c.COO},
               {"OP", OperadorFiscalTeste},
               {"V", total},
               {"N", o.Numero},
               {"S", SerieFiscalTeste},
               {"K", c.Chave},
               {"X", c.XML},
               {"P", c.Protocolo.isEmpty() ? BancoDados::TValor() : BancoDados::TValor(c.Protocolo)}});
    // One item with quantity 1, so its unit price and its total both equal the coupon's total.
    dados.Sql(
        QStringLiteral("insert into TB_CUPOM_ITEM (ECF, DT_EMISSAO, ID_ITEM, ID_PRODUTO, QUANTIDADE, VL_UNITARIO, "
                       "VL_TOTAL, CANCELADO) values (:T, cast(cast(:E as varchar(30)) as timestamp), 1, 1001, 1, "
                       "cast(:V as numeric(18,4)), cast(:V as numeric(18,2)), 'N')"),
        {{"T", c.Terminal}, {"E", exata}, {"V", total}});
    // A single payment on form 1 covers the whole total with no change.
    // InserirCupomCartaoHistorico relies on this being the one row when it splits the payment.
    dados.Sql(QStringLiteral("insert into TB_CUPOM_FINALIZADORA (ECF, DT_EMISSAO, ID_FINALIZADORA, VL_PAGO, VL_TROCO, "
                             "VL_LIQUIDO) values (:T, cast(cast(:E as varchar(30)) as timestamp), 1, cast(:V as "
                             "numeric(18,2)), 0, cast(:V as numeric(18,2)))"),
              {{"T", c.Terminal}, {"E", exata}, {"V", total}});
    return c;
}

} // namespace Kestro::Teste
