#pragma once
// A sale authorised at the SEFAZ simulator, then turned into this
// terminal's rejection 562: the same number under another numeric code, the
// authorised key at the end of the rejection, and the supervisor's link
// over the NF-e component and the document folder.
#include <QDir>
#include <QFile>
#include <QRegularExpression>

#include "nfce/corrections/ConflitoNumeracaoKac.h"
#include "nfce/corrections/tests/FixtureVendaSimulador.h"
#include "nfce/document/ChaveAcesso.h"

namespace Kestro::PDV::Fiscal::Teste {

class FixtureConflito562 : public FixtureVendaSimulador {
public:
    // A sale authorised at the simulator, then turned into this terminal's
    // 562: the same number under another numeric code, the authorised key
    // at the end of the rejection.
    void PrepararConflito() {
        const QString id = QStringLiteral("VENDA-562");
        const TResultadoProcessamentoNFCe r = VenderEEmitir(id);
        ASSERT_EQ(r.Situacao, pnAutorizada) << r.Mensagem.toStdString();
        FVenda = id;
        FDocumento = r.IDDocumento;
        FAutorizada = Doc("CHAVE");
        FXMLAutorizado = Doc("XML_AUTORIZADO");
        FProtocolo = Doc("PROTOCOLO");

        // This terminal's copy: another cNF (and so cDV and key).
        const int cnf = Doc("CNF").toInt() % 99999999 + 1;
        int dv = 0;
        ASSERT_TRUE(
            NFe::CalcularDigitoChave(FAutorizada.left(35) + QStringLiteral("%1").arg(cnf, 8, 10, QChar('0')), dv));
        FRejeitada = FAutorizada.left(35) + QStringLiteral("%1%2").arg(cnf, 8, 10, QChar('0')).arg(dv);
        QString xml = Doc("XML_PREPARADO");
        xml.replace(FAutorizada, FRejeitada);
        xml.replace(QRegularExpression(QStringLiteral("<cNF>\\d+</cNF>")),
                    QStringLiteral("<cNF>%1</cNF>").arg(cnf, 8, 10, QChar('0')));
        xml.replace(QRegularExpression(QStringLiteral("<cDV>\\d</cDV>")), QStringLiteral("<cDV>%1</cDV>").arg(dv));
        FXMLRejeitado = xml;
        Sql(QStringLiteral("delete from TB_PDV_FISCAL_IMPRESSAO"));
        Sql(QStringLiteral(
                "update TB_PDV_FISCAL_DOCUMENTO set CHAVE = :K, CNF = :C, XML_PREPARADO = :X, XML_AUTORIZADO "
                "= null, PROTOCOLO = null, AUTORIZADO_EM = null, ESTADO = 'REJEITADO', CSTAT = 562, "
                "MENSAGEM = :M where ID = :D"),
            {{"K", FRejeitada},
             {"C", cnf},
             {"X", FXMLRejeitado},
             {"M", QStringLiteral("Rejeicao: Duplicidade de NF-e com diferenca na Chave de Acesso ") + FAutorizada},
             {"D", FDocumento}});
        Sql(QStringLiteral(
                "update TB_CUPOM set DFE_CHAVE = :K, DFE_XML = null, DFE_PROTOCOLO = null, DFE_STATUS = 562"),
            {{"K", FRejeitada}});
        Sql(QStringLiteral("update TB_PDV_FISCAL_PENDENCIA set ESTADO = 'INTERVENCAO'"));
    }
    // The authorised XML where the component keeps its documents.
    QString ArquivoAutorizado() {
        const QDateTime emissao = Valor(QStringLiteral("select EMISSAO from TB_PDV_FISCAL_DOCUMENTO")).ComoDataHora();
        const QString pasta =
            FComponente.Configuracoes().Arquivos().GetPathNFe(emissao, FAutorizada.mid(6, 14), {}, 65);
        QDir().mkpath(pasta);
        return pasta + QLatin1Char('/') + FAutorizada + QStringLiteral("-nfe.xml");
    }
    void GravarArquivo(const QString& xml) {
        QFile f(ArquivoAutorizado());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(xml.toUtf8());
    }
    // The 61 s between queries of a key, passed by ageing the journal.
    void EnvelhecerConsultas() {
        Sql(QStringLiteral("update TB_PDV_FISC_CONS_562 set INICIADA_EM = dateadd(-61 second to INICIADA_EM), "
                           "RESERVADA_ATE = dateadd(-301 second to RESERVADA_ATE)"));
    }
    QString Confirmar(int operador = 7) {
        return Kestro::Teste::MensagemDaFalha([&] {
            Correcoes::ConfirmarVinculo562(FLoja.Conexao, FComponente, FVenda,
                                           QStringLiteral("XML autorizado conferido na SEFAZ"), Vendas::Teste::Terminal,
                                           operador);
        });
    }

    QString FVenda, FDocumento, FAutorizada, FRejeitada, FXMLAutorizado, FXMLRejeitado, FProtocolo;
};

} // namespace Kestro::PDV::Fiscal::Teste
