/*
 * Closes an interrupted reversal under a supervisor, starting from the phase found in the stored
 * request. With a stored answer the library's pending count chooses between a renewed finalisation
 * and the acquirer's report; without one the report alone decides. When the report replaces a
 * missing answer, a response is built from it and put through the same register steps as a real
 * one, so both paths end in the same proof, checked and then confirmed.
 */
#include "payments/tef/RegularizacaoEstornoSiTef.h"

#include "foundation/core/PontoFalha.h"
#include "foundation/core/RelogioPrograma.h"
#include "sale/DataHora.h"
#include "sale/JsonCompacto.h"

namespace Kestro::PDV::TEF {

namespace {

// The print evidence of a reversal closed from the acquirer's report.
class TEvidenciaRegularizacao final : public IComprovantesEstornoSiTef {
public:
    explicit TEvidenciaRegularizacao(QString registro) : FRegistro(std::move(registro)) {}
    // The response is ignored: the evidence is the regularisation record given at construction.
    QString Evidencia(const TRespostaEstornoSiTef&) override { return FRegistro; }

private:
    QString FRegistro;
};

// The library may still hold the reversal it started: undone only while it
// counts it, so a run killed after the undo never sends a second one.
void DesfazerPendenteNaBiblioteca(const TSolicitacaoCancelamentoSiTef& s,
                                  const TOperacoesRegularizacaoEstornoSiTef& op) {
    const QList<std::pair<QString, QString>> documentos =
        op.DocumentosNaBiblioteca
            ? op.DocumentosNaBiblioteca(s)
            : QList<std::pair<QString, QString>>{
                  {s.DocumentoEstorno, s.DataFiscalEstorno.toString(QStringLiteral("yyyyMMddHHmmss"))}};
    for (const auto& [documento, momento] : documentos) {
        // Zero and negative counts such as -13 are skipped, so the missing-callback error below
        // arises only when something is pending.
        if (documento.isEmpty() || op.ContarPendencias(documento, momento) <= 0) continue;
        if (!op.Desfazer) throw EConciliacaoSiTef(QStringLiteral("Desfazimento do estorno indisponivel"));
        op.Desfazer(documento, momento);
        PontoFalha("tef.estorno.desfeito");
    }
}

} // namespace

bool RegularizarEstornoSiTef(TRegistroCancelamentoSiTef& registro, IFinalizarEstornoSiTef& finalizador,
                             const QString& venda, const QString& pagamento,
                             const TOperacoesRegularizacaoEstornoSiTef& op) {
    TSolicitacaoCancelamentoSiTef s = registro.Carregar(venda, pagamento);
    // An execution whose answer was already stored does not qualify here, and the check below
    // refuses it.
    const bool semResposta = s.NaFase(FaseEstornoEmExecucao) && s.RespostaEstorno.isEmpty();
    if (!s.NaFase(FaseEstornoFinalizando) && !semResposta)
        throw EConciliacaoSiTef(QStringLiteral("Regularizacao do estorno exige estorno interrompido"));
    int supervisor = 0;
    // A missing callback counts as a refusal, and nothing has been written yet.
    if (!op.AutorizarSupervisor || !op.AutorizarSupervisor(supervisor)) return false;

    const auto fechar = [&](const TSolicitacaoCancelamentoSiTef& finalizando, const TComprovacaoEstornoSiTef& prova) {
        // The proof is matched against the request first, so a mismatch throws before the payment
        // is confirmed.
        prova.Conferir(finalizando);
        (void)registro.Confirmar(venda, pagamento, prova);
        return true;
    };
    int pendentes = 0;
    if (!semResposta) {
        const TRespostaEstornoSiTef r = TRespostaEstornoSiTef::DeJSON(s.RespostaEstorno);
        pendentes = op.ContarPendencias(r.DocumentoConfirmacao(), r.DataHoraConfirmacao());
        if (pendentes > 0) {
            // The confirmation never reached the library: one more, journaled before the call.
            TSolicitacaoCancelamentoSiTef renovada;
            // When the renewal is not recorded, the finalizer is not called.
            if (!registro.RenovarFinalizacao(venda, pagamento, renovada)) return false;
            return fechar(renovada, finalizador.Finalizar(renovada));
        }
        // A count of 2 was renewed above, 0 and -13 go on to the acquirer, and a value such as -5
        // stops here with nothing written.
        if (pendentes != 0 && pendentes != -13) return false;
    }

    TEstornoNaAdquirente a;
    if (!op.PerguntarAdquirente || !op.PerguntarAdquirente(s, semResposta, a)) return false;
    if (!a.Estornado) {
        if (!semResposta) return false;
        // The undo comes before the closing record: if it throws, the request stays in execution
        // and a later run can count again.
        DesfazerPendenteNaBiblioteca(s, op);
        (void)registro.EncerrarSemEstorno(venda, pagamento);
        return false;
    }
    // Spaces do not count: " 1234567 " has 7 characters after trimming and is refused, before any
    // record is written.
    if (a.Referencia.trimmed().size() < 8)
        throw Vendas::EVenda(QStringLiteral("Informe a referencia do estorno na adquirente (minimo de 8 caracteres)."));
    if (semResposta && (a.NSU.trimmed().isEmpty() || Vendas::DataHoraParaMs(a.DataHost) <= 0))
        throw Vendas::EVenda(QStringLiteral("Informe NSU e data do estorno no relatorio da adquirente"));
    Vendas::TEscritorJson e;
    e.IniciarObjeto();
    e.Membro(u"origem", QStringLiteral("SITEF_REGULARIZACAO"));
    // Stays 0 when there was no stored answer, because the count was not asked on that path.
    e.Membro(u"pendencias", int64_t{pendentes});
    e.Membro(u"operador", int64_t{op.Operador});
    e.Membro(u"supervisor", int64_t{supervisor});
    e.Membro(u"referencia", a.Referencia.trimmed());
    e.FimObjeto();
    const QString evidencia = e.Resultado();

    if (semResposta) {
        TRespostaEstornoSiTef r;
        r.Solicitacao = s;
        r.NSU = a.NSU.trimmed();
        // Network and amount come from the original authorization; the report supplies only the
        // NSU, the host date and the reference.
        r.Rede = s.Autorizacao.Rede;
        r.CodigoAutorizacao = a.Referencia.trimmed();
        r.Valor = s.Autorizacao.Valor;
        r.DataHost = a.DataHost;
        r.RespostaOriginal = evidencia;
        r.PrecisaConfirmacao = true;
        (void)registro.RegistrarResposta(r);
        TEvidenciaRegularizacao porta(evidencia);
        // s had an empty answer on this path until now, and the parse below reads the answer from
        // s, so this step must come first.
        if (!registro.IniciarFinalizacao(venda, pagamento, &porta, s)) return false;
    }
    const TRespostaEstornoSiTef r = TRespostaEstornoSiTef::DeJSON(s.RespostaEstorno);
    TComprovacaoEstornoSiTef prova;
    prova.Solicitacao = s;
    prova.EstornoConcluido = true;
    prova.NSUEstorno = r.NSU;
    prova.Rede = r.Rede;
    prova.Valor = r.Valor;
    prova.FinalizadaEm = Kestro::Relogio::Agora();
    prova.ResultadoOriginal = evidencia;
    return fechar(s, prova);
}

} // namespace Kestro::PDV::TEF
