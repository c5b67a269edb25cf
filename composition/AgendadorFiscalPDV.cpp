#include "composition/AgendadorFiscalPDV.h"

#include "composition/ModuloPDV.h"
#include "foundation/core/Excecao.h"

namespace Kestro::PDV::Composicao {

namespace {

class TAgendadorFiscalPDV final : public IAgendadorPDV {
public:
    TAgendadorFiscalPDV(TDtmPDV& pdv, std::shared_ptr<Fiscal::IExecutorFilaFiscal> executor, uint32_t intervalo) {
        const TDependenciasFilaFiscalPDV& fila = pdv.FilaFiscal();
        TDtmPDV* p = &pdv;
        Fiscal::TCicloAgendadorFiscal* ciclo = &FCiclo;
        FCiclo.Iniciar(fila.ConfigurarPersistencia, [p] { return p->NumeroTerminal(); }, std::move(executor),
                       fila.ConsultarUF,
                       [p, ciclo] { return Fiscal::PodeProcessarFilaFiscal(*ciclo, EstadoCheckoutFilaFiscal(*p)); },
                       {}, intervalo);
    }
    void SolicitarParada() override { FCiclo.SolicitarParada(); }
    [[nodiscard]] bool Encerrado() const override { return FCiclo.Encerrado(); }
    void SolicitarCiclo() override { FCiclo.SolicitarCiclo(); }
    [[nodiscard]] bool EmProcessamento() const override { return FCiclo.EmProcessamento(); }
    [[nodiscard]] QString UltimoErro() const override { return FCiclo.UltimoErro(); }

private:
    Fiscal::TCicloAgendadorFiscal FCiclo;
};

} // namespace

Fiscal::TEstadoCheckoutFilaFiscal EstadoCheckoutFilaFiscal(TDtmPDV& pdv) {
    TDtmPDV* p = &pdv;
    Fiscal::TEstadoCheckoutFilaFiscal e;
    e.NaThreadPrincipal = p->EstadoInterface().NaThreadPrincipal;
    e.Ocupado = [p] { return p->EmitindoComercial() || p->EnviandoOffLine() || p->SiTefComercialEmAndamento(); };
    e.PossuiJanelaModal = p->EstadoInterface().PossuiJanelaModal;
    e.VendaSelecionada = p->SessaoComercial().VendaSelecionada;
    e.CupomLegadoEmAberto = [p] { return p->CupomLegadoEmAberto(); };
    e.UltimaEntrada = p->Ociosidade().UltimaEntrada;
    e.ContadorAtual = p->Ociosidade().ContadorAtual;
    return e;
}

QString TipoAplicativoFilaFiscal(TDtmPDV& pdv) {
    if (pdv.ModoOperacao() == TModoOperacaoPDV::mopNaoFiscal && pdv.ConfiguracaoFiscalDisponivel())
        return QStringLiteral("NFCE");
    return pdv.FilaFiscal().ConsultarTipoAplicativo ? pdv.FilaFiscal().ConsultarTipoAplicativo() : QString();
}

TCriarAgendadorPDV CriarAgendadorFiscalPDV(TCriarExecutorFilaFiscalPDV criarExecutor, uint32_t intervalo) {
    if (!criarExecutor)
        throw EArgumentNilException(QStringLiteral("criarExecutor"));
    return [criarExecutor, intervalo](TDtmPDV& pdv) -> std::unique_ptr<IAgendadorPDV> {
        if (TipoAplicativoFilaFiscal(pdv).compare(QStringLiteral("NFCE"), Qt::CaseInsensitive) != 0)
            return nullptr;
        return std::make_unique<TAgendadorFiscalPDV>(pdv, criarExecutor(pdv), intervalo);
    };
}

} // namespace Kestro::PDV::Composicao
