// The window's item entry: the entry field's keys and changes go to
// TEntradaItemCheckout, whose closures are the window's own records.
#include <QAction>
#include <QLineEdit>
#include <QListWidget>

#include "checkout/GradeItensCupom.h"
#include "checkout/TelaPrincipal.h"
#include "checkout/entrada/EntradaItemCheckout.h"
#include "checkout/entrada/TelaBuscaProduto.h"
#include "checkout/entrada/TelaProdutoGrade.h"
#include "foundation/core/Identificador.h"
#include "foundation/log/RegistroLog.h"
#include "sale/lookup/ConsultaProdutoFireDAC.h"

namespace Kestro::PDV::Apresentacao {

using Caixa::TEstadoPDV;

namespace {

// A closure that calls the window's record member when the entry needs it:
// the composition fills some records after PrepararOperacao, and a missing
// member answers the empty value of its result.
template <class R, class... A>
std::function<R(A...)> Adiado(const std::function<R(A...)>& membro) {
    return [&membro](A... a) -> R {
        if (!membro) return R();
        return membro(std::forward<A>(a)...);
    };
}

} // namespace

void TFrmKestroVevUVU::PrepararEntradaItem() {
    FEntradaItem.reset();
    FConsultaLeitura.reset();
    std::shared_ptr<Vendas::TConsultaProdutoFireDAC> consulta;
    if (FCatalogoTela.CriarConsultaProduto) {
        // The lookup prepares its statements once on the query's connection, which the window keeps.
        FConsultaProdutos = std::make_unique<Infraestrutura::TConsulta>(FCatalogoTela.CriarConsultaProduto());
        if (BancoDados::TConexao* c = FConsultaProdutos->Conexao())
            consulta = std::make_shared<Vendas::TConsultaProdutoFireDAC>(
                std::shared_ptr<BancoDados::TConexao>(std::shared_ptr<void>(), c));
    }
    if (!consulta) {
        Infraestrutura::RegistrarLogPDV(QStringLiteral("Entrada de itens indisponivel: consulta de produtos ausente"));
        return;
    }

    TDependenciasEntrada d;
    d.Widgets = {this,          FDigitacao,         pnlDigitacao,      pnlGeral,         lstSugestoesProduto,
                 pnlProdutoValores, FProdutoConsulta, FInstrucaoConsulta, FCartaoValores[1], FCartaoValores[3],
                 FCartaoValores[5], pnlProdutoImagem, lblInformacao,      lblSubtotal};
    d.Formato = [this] { return Local(); };
    d.MedidaVisual = [this](int n) { return M(n); };
    d.VendaSelecionada = [this] { return VendaSelecionada(); };
    d.RecuperarVenda = Adiado(FOperacoesFechamentoCheckout.RecuperarVenda);
    d.AtualizarSelecao = Adiado(FOperacoesFechamentoCheckout.AtualizarSelecao);
    d.VerificarEstadoLeitura = [this] {
        VerificarEstadoPDV({TEstadoPDV::estDiaFechado, TEstadoPDV::estPDVBloqueado, TEstadoPDV::estOperadorInformado});
    };
    d.VerificarEstadoAjuste = [this] { VerificarEstadoPDV({TEstadoPDV::estCupomAberto, TEstadoPDV::estPDVBloqueado}); };
    d.ConsultandoPreco = [this] { return FConsultarProduto; };
    d.DefinirConsultandoPreco = [this](bool v) { FConsultarProduto = v; };
    d.CabecalhoAberto = [this] { return FCabecalhoAberto; };
    d.PainelCupomVisivel = [this] { return pnlCupom->isVisible(); };
    d.FocarDigitacao = [this](bool limpar) { FocarDigitacao(limpar); };
    d.AtualizarTela = [this] { AtualizarTela(); };
    // A suspended action list: no shortcut or tile runs its action meanwhile.
    d.SuspenderAcoes = [this](bool suspensas) {
        for (QAction* a : std::as_const(FAcoes)) a->blockSignals(suspensas);
    };
    d.ProcessarMensagens = Adiado(FEstadoVCL.ProcessarMensagens);
    d.RealcarUltimoItem = [this] {
        if (!FItensAbertos || FModeloItens->rowCount() == 0) return;
        const int ultima = FModeloItens->rowCount() - 1;
        FGrade->selectRow(ultima);
        RealcarItem(FModeloItens->IdItem(size_t(ultima)));
    };
    d.ValidarSupervisor = Adiado(FCaixaTela.ValidarSupervisor);
    d.BloquearQuantidadeZero = Adiado(FTerminalTela.BloquearQuantidadeZero);
    d.SolicitaObservacao = Adiado(FConfigTerminal.SolicitaObservacao);
    d.CapturarFiscalItem = Adiado(FEdicaoVenda.CapturarFiscalItem);
    d.AdicionarItem = Adiado(FEdicaoVenda.AdicionarItem);
    d.Desconto = Adiado(FEdicaoVenda.Desconto);
    d.Acrescimo = Adiado(FEdicaoVenda.Acrescimo);
    d.Cliente = Adiado(FEdicaoVenda.Cliente);
    d.GerarIdentificador = [] { return NovoIdentificador(); };
    d.Consulta = consulta;
    FConsultaLeitura = consulta;
    d.CriarBuscaProduto = Adiado(FCatalogoTela.CriarBuscaProduto);
    d.SelecionarGrade = Adiado(FCatalogoTela.SelecionarGrade);
    d.ParametrosSugestoes = [lista = Adiado(FCatalogoTela.ParametrosSugestoes)] {
        return Vendas::ParametrosConexaoDeLista(lista());
    };
    // The scale record came with PrepararOperacao: an empty member stays
    // empty (no label decoder means no line is read as a label).
    d.Balanca = {FBalanca.Inicializar,     FBalanca.Ativar,          FBalanca.Desativar,
                 FBalanca.LerPeso,         FBalanca.UltimoPeso,      FBalanca.ConfigurarEtiqueta,
                 FBalanca.PrefixoEtiqueta, FBalanca.EtiquetaPorPeso, FBalanca.LerEtiqueta,
                 FBalanca.TotalEtiqueta};
    d.CarregarImagem = Adiado(FRetaguardaTela.CarregarImagem);
    FEntradaItem = std::make_unique<TEntradaItemCheckout>(d);
    connect(FDigitacao, &QLineEdit::textChanged, FEntradaItem.get(), [this] { FEntradaItem->TextoAlterado(); });
    connect(this, &TFrmKestroVevUVU::VendaPostaDeLado, FEntradaItem.get(),
            [this](const QString& venda) { FEntradaItem->DescartarPendenciaVenda(venda); });
}

void TFrmKestroVevUVU::PrepararPrimeiraLeitura() {
    // A failure is only logged: the reading prepares them again itself and
    // reports its own error, as it always did.
    try {
        if (FConsultaLeitura) FConsultaLeitura->PrepararLeitura();
        if (FEdicaoVenda.PrepararComandos) FEdicaoVenda.PrepararComandos();
    } catch (const std::exception& e) {
        Infraestrutura::RegistrarLogPDV(QStringLiteral("Preparacao da primeira leitura: ") + MensagemExcecao(e));
    }
}

} // namespace Kestro::PDV::Apresentacao
