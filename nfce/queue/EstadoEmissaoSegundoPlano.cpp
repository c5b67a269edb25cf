/*
 * Takes one snapshot of a sale's queue row, current document and print reservation, then turns it
 * into operator text and two flags. Only the reading needs the connection; the classification
 * depends on nothing but the struct it receives. Its branches run from the print outcome to the
 * queue state and then to the document, so an earlier match hides the later ones.
 */
#include "nfce/queue/EstadoEmissaoSegundoPlano.h"

#include "foundation/database/Transacao.h"
#include "nfce/queue/ArmazenamentoFiscalFireDAC.h"

namespace Kestro::PDV::Fiscal {

using namespace BancoDados;

TEstadoEmissaoSegundoPlano LerEstadoEmissaoSegundoPlano(TConexao& conexao, const QString& venda) {
    TEstadoEmissaoSegundoPlano e;
    TTransacao tx = conexao.IniciarTransacao(TOpcoesTransacao::Leitura());
    // The left joins, with the current-document condition inside the join, keep the queue row when
    // no document or print reservation exists yet.
    const auto r = tx.ConsultarRegistro(
        QStringLiteral("select first 1 P.ESTADO as FILA, D.ESTADO as DOCUMENTO, D.NUMERO, D.CSTAT, "
                       "D.IMPRESSAO_OFFLINE_EM, I.ESTADO as IMPRESSAO from TB_PDV_FISCAL_PENDENCIA P left join "
                       "TB_PDV_FISCAL_DOCUMENTO D on D.ID_PENDENCIA = P.ID and ") +
            DocumentoCorrente(u"D") +
            QStringLiteral(" left join TB_PDV_FISCAL_IMPRESSAO I on I.ID_DOCUMENTO = D.ID where P.ID_VENDA = :V"),
        {{"V", venda}});
    // An unknown sale keeps the struct's defaults, which classify as still in the queue, not
    // finished.
    if (r) {
        e.Fila = r->Texto("FILA");
        e.Documento = r->Texto("DOCUMENTO");
        e.Numero = r->Nulo("NUMERO") ? QString() : QString::number(r->Inteiro("NUMERO"));
        e.Codigo = r->Nulo("CSTAT") ? 0 : r->Inteiro("CSTAT");
        e.CodigoTexto = r->Nulo("CSTAT") ? QString() : QString::number(e.Codigo);
        e.SemImpressaoOffline = r->Nulo("IMPRESSAO_OFFLINE_EM");
        e.Impressao = r->Texto("IMPRESSAO");
    }
    tx.Desfazer();
    return e;
}

TTextoEmissaoSegundoPlano TextoEmissaoSegundoPlano(const TEstadoEmissaoSegundoPlano& e) {
    TTextoEmissaoSegundoPlano t;
    if (e.Impressao == u"CONFIRMADA") {
        t.Texto = QStringLiteral("DANFE impresso. NFC-e ") + e.Numero + u'.';
        // A printed DANFE ends the wait even under INTERVENCAO, but then the checkout is not
        // released.
        t.Liberado = e.Fila != u"INTERVENCAO";
    } else if (e.Impressao == u"INCERTA") {
        t.Texto = QStringLiteral("Confira a impressao do DANFE na manutencao da NFC-e.");
    } else if (e.Fila == u"INTERVENCAO" && e.Documento == u"REJEITADO" && e.SemImpressaoOffline) {
        // With INTERVENCAO, REJEITADO, code 539 and no offline print time, the text is "NFC-e
        // rejeitada (539)"; the 539 case below is not reached.
        t.Texto = QStringLiteral("NFC-e rejeitada (") + e.CodigoTexto +
                  QStringLiteral("). Consulte a Manutencao de NFC-e.");
    } else if (e.Fila == u"INTERVENCAO") {
        t.Texto = QStringLiteral("NFC-e precisa de atenção. Consulte a manutenção da NFC-e.");
    } else {
        t.Finalizado = false;
        if (e.Codigo == 539)
            t.Texto = QStringLiteral("NFC-e (539) em consulta. DANFE nao impresso.");
        else if (e.Documento == u"REJEITADO")
            t.Texto = QStringLiteral("NFC-e em revisao automatica. DANFE ainda nao impresso.");
        else if (e.Documento == u"AUTORIZADO")
            t.Texto = QStringLiteral("NFC-e autorizada. Aguardando impressao do DANFE.");
        else
            t.Texto = QStringLiteral("NFC-e na fila. DANFE ainda nao impresso.");
    }
    return t;
}

} // namespace Kestro::PDV::Fiscal
