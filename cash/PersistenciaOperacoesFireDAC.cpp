#include "cash/PersistenciaOperacoesFireDAC.h"

#include "cash/AberturaDiaFireDAC.h"
#include "cash/AberturaTurnoFireDAC.h"
#include "cash/ImpressaoDAVFireDAC.h"
#include "foundation/database/Transacao.h"
#include "sale/store/ConsultaVendas.h"

namespace Kestro::PDV::Caixa {

using namespace BancoDados;

namespace {

class TPersistenciaOperacoesCaixaFireDAC final : public IPersistenciaOperacoesCaixa {
public:
    TPersistenciaOperacoesCaixaFireDAC(TCriarConexaoCaixa criarLocal, TRelogioCaixa agora)
        : FAgora(std::move(agora)) {
        if (!criarLocal) throw EArgumentNilException(QStringLiteral("CriarLocal"));
        FLocal = std::make_shared<TConexao>(criarLocal());
        FLocal->Abrir();
    }

    TEstadoDia EstadoDia(int Terminal) override {
        TTransacao tx = FLocal->IniciarTransacao(TOpcoesTransacao::Leitura());
        const auto r = tx.ConsultarRegistro(
            QStringLiteral("select DIA_ABERTO, DATA_ATUAL from TB_ECF_MOVIMENTO where ID_MOVIMENTO = :T"),
            {{"T", Terminal}});
        TEstadoDia e;
        e.Terminal = Terminal;
        if (!r) return e;
        e.Existe = true;
        const QString flag = r->Texto("DIA_ABERTO").trimmed().toUpper();
        if (flag != u"S" && flag != u"N")
            throw EInvalidOpException(QStringLiteral("Situacao do dia invalida no terminal"));
        e.Aberto = flag == u"S";
        if (!r->Nulo("DATA_ATUAL")) e.Movimento = r->Data("DATA_ATUAL").startOfDay();
        if (e.Aberto && !e.Movimento.isValid())
            throw EInvalidOpException(QStringLiteral("Dia aberto sem data de movimento"));
        return e;
    }

    TAberturaDia AbrirDia(const TPedidoAberturaDia& Pedido) override {
        return TArmazenamentoAberturaDiaFireDAC(FLocal, FAgora).Abrir(Pedido);
    }

    TAberturaTurno AbrirTurno(const TPedidoAberturaTurno& Pedido) override {
        return TArmazenamentoAberturaTurnoFireDAC(FLocal, FAgora).Abrir(Pedido);
    }

    bool VendaAberta(int Terminal) override {
        return Vendas::ExisteVendaAbertaNoTerminal(*FLocal, Terminal) != Vendas::TOrigemVendaAberta::vaNenhuma;
    }

    bool FinalizadoraAbreGaveta(int Forma) override {
        return TArmazenamentoCaixaFireDAC::FinalizadoraAbreGaveta(*FLocal, Forma);
    }

    std::shared_ptr<IArmazenamentoCaixa> ArmazenamentoCaixa() override {
        return std::make_shared<TArmazenamentoCaixaFireDAC>(FLocal, FAgora);
    }

    QList<TOperacaoCaixa> RecebimentosPendentes(int Terminal, int Cliente) override {
        return TArmazenamentoCaixaFireDAC(FLocal, FAgora).RecebimentosPendentes(Terminal, Cliente);
    }

    QList<TSaldoFinalizadoraSangria> SaldosSangria(int Terminal, int Operador, const QDate& Referencia) override {
        return TArmazenamentoCaixaFireDAC::ConsultarSaldosSangria(*FLocal, Terminal, Operador, Referencia);
    }

    QString EstadoImpressaoDAV(int Terminal, int DAV) override {
        return TImpressaoDAVFireDAC::ConsultarEstado(*FLocal, Terminal, DAV);
    }

    std::shared_ptr<IArmazenamentoImpressaoDAV> ArmazenamentoDAV() override {
        return std::make_shared<TImpressaoDAVFireDAC>(FLocal);
    }

private:
    std::shared_ptr<TConexao> FLocal;
    TRelogioCaixa FAgora;
};

} // namespace

std::shared_ptr<IPersistenciaOperacoesCaixa> CriarPersistenciaOperacoesCaixa(TCriarConexaoCaixa CriarLocal,
                                                                           TRelogioCaixa Agora) {
    return std::make_shared<TPersistenciaOperacoesCaixaFireDAC>(std::move(CriarLocal), std::move(Agora));
}

} // namespace Kestro::PDV::Caixa
