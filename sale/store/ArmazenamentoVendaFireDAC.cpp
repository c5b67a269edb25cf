#include "sale/store/ArmazenamentoVendaFireDAC.h"

#include <QHash>

#include "foundation/core/Excecao.h"
#include "foundation/core/Identificador.h"
#include "foundation/database/ErroBanco.h"
#include "sale/Venda.h"
#include "sale/VendaJSON.h"
#include "sale/store/OrigensVenda.h"
#include "sale/store/ReaberturaVendaFireDAC.h"
#include "sale/store/TravasComerciais.h"
#include "sale/store/internal/CancelamentoNaoFiscal.h"
#include "sale/store/internal/ChaveLegada.h"

namespace Kestro::PDV::Vendas {

using namespace Interno;
using BancoDados::EBancoDados;
using BancoDados::TRegistro;
using BancoDados::TValor;

namespace {

[[noreturn]] void Conflito(const char16_t* texto) { throw EConflitoVenda(QString::fromUtf16(texto)); }
[[noreturn]] void Recusar(const char16_t* texto) { throw EVenda(QString::fromUtf16(texto)); }

bool Aberta(TEstadoVenda e) { return e == TEstadoVenda::evEmEdicao || e == TEstadoVenda::evEmPagamento; }

// A request that carries nothing beyond terminal, operator and regime.
bool SemContexto(const TDadosVenda& d) {
    const TConsumidorVenda& c = d.Consumidor;
    return d.Itens.isEmpty() && c.IDCliente == 0 && c.Nome.isEmpty() && c.Documento.isEmpty() && c.Telefone.isEmpty() &&
           c.Endereco.isEmpty() && c.Complemento.isEmpty() && c.Bairro.isEmpty() && c.Cidade.isEmpty() &&
           c.UF.isEmpty() && c.CEP.isEmpty() && d.Vinculos.Vendedor == 0 && d.Vinculos.DAV == 0 &&
           d.Vinculos.PreVenda == 0 && d.Vinculos.Integracao.isEmpty() && d.InformacoesAdicionais.isEmpty();
}

} // namespace

TDadosVenda CarregarVendaConferida(TUnidadeTrabalho& u, const QString& id) {
    const auto r = u.Registro(QStringLiteral("select ID, REVISAO, ESTADO, TERMINAL, ID_OPERADOR, DADOS_HISTORICOS "
                                             "from TB_PDV_VENDA where ID = :ID"),
                              {{"ID", id}});
    if (!r) Recusar(u"Venda nao encontrada");
    const TDadosVenda d = VendaDeJSON(r->Texto("DADOS_HISTORICOS"));
    if (d.ID != r->Texto("ID") || d.Revisao != r->Inteiro("REVISAO") || d.Terminal != r->Inteiro("TERMINAL") ||
        d.Operador != r->Inteiro("ID_OPERADOR") || NomeEstadoVenda(d.Estado) != r->Texto("ESTADO"))
        Recusar(u"Snapshot e cabecalho da venda divergentes");
    (void)TVenda(d);
    return d;
}

TArmazenamentoVendaFireDAC::TArmazenamentoVendaFireDAC(std::shared_ptr<BancoDados::TConexao> conexao,
                                                       TValidarNovaVenda validarNovaVenda,
                                                       std::shared_ptr<IValidadorCancelamentoTransacional> cancelamento,
                                                       std::shared_ptr<IProjecaoVendaTransacional> projecao)
    : FConexao(std::move(conexao)),
      FProjecao(std::move(projecao)),
      FCancelamento(std::move(cancelamento)),
      FValidarNovaVenda(std::move(validarNovaVenda)) {
    if (!FConexao) throw EArgumentNilException(QStringLiteral("Conexao"));
    FComandos = std::make_unique<TComandosPreparados>(*FConexao);
}

// Runs database work; a lost connection drops the prepared statements.
template <typename F>
auto TArmazenamentoVendaFireDAC::Executar(F&& trabalho) {
    try {
        return trabalho();
    } catch (const EBancoDados& e) {
        if (e.FalhaConexao()) FComandos->Limpar();
        throw;
    }
}

void TArmazenamentoVendaFireDAC::ExigirSemTransacao() const {
    if (FConexao->EmTransacao()) Conflito(u"Comando exige transacao propria e curta");
}

TDadosVenda TArmazenamentoVendaFireDAC::Carregar(const QString& id) {
    return Executar([&] {
        TUnidadeTrabalho u(*FConexao, FComandos.get());
        return CarregarVendaConferida(u, id);
    });
}

QList<TDadosVenda> TArmazenamentoVendaFireDAC::EmAndamento(int terminal) {
    if (terminal <= 0) Recusar(u"Terminal invalido");
    return Executar([&] {
        TUnidadeTrabalho u(*FConexao, FComandos.get());
        QList<TDadosVenda> vendas;
        for (const TRegistro& r :
             u.Linhas(QStringLiteral("select ID from TB_PDV_VENDA where TERMINAL = :T "
                                     "and ESTADO in ('EDICAO', 'PAGAMENTO') order by CRIADA_EM, ID"),
                      {{"T", terminal}}))
            vendas.append(CarregarVendaConferida(u, r.Texto("ID")));
        return vendas;
    });
}

std::optional<TDadosVenda> TArmazenamentoVendaFireDAC::LocalizarAbertura(const TDadosVenda& dados,
                                                                         const QString& assinatura) {
    TUnidadeTrabalho u(*FConexao, FComandos.get());
    const auto venda = u.Registro(QStringLiteral("select ID from TB_PDV_VENDA where CHAVE_COMANDO = :K"),
                                  {{"K", dados.ChaveAbertura}});
    if (!venda) return std::nullopt;
    const TDadosVenda existente = CarregarVendaConferida(u, venda->Texto("ID"));
    if (existente.Terminal != dados.Terminal || existente.Operador != dados.Operador ||
        existente.RegimeTributario != dados.RegimeTributario)
        Conflito(u"Chave de abertura reutilizada com outros dados");
    const auto comando = u.Registro(QStringLiteral("select ID_VENDA, ASSINATURA, REVISAO from TB_PDV_COMANDO "
                                                   "where CHAVE = :K"),
                                    {{"K", dados.ChaveAbertura}});
    if (comando) {
        if (comando->Texto("ID_VENDA") != existente.ID || comando->Inteiro("REVISAO") != 0 ||
            comando->Texto("ASSINATURA") != assinatura)
            Conflito(u"Chave de abertura reutilizada com outro contexto comercial");
    } else if (!SemContexto(dados)) {
        Conflito(u"Abertura historica sem comprovacao do contexto inicial; retome a venda pelo ID");
    }
    return existente;
}

TDadosVenda TArmazenamentoVendaFireDAC::CriarComAssinatura(const TDadosVenda& dados, const QString& assinatura,
                                                           bool integrada) {
    const TVenda venda(dados);
    if (!dados.IDCancelamentoFiscal.isEmpty() || !dados.IDCancelamentoNaoFiscal.isEmpty() ||
        dados.Estado != TEstadoVenda::evEmEdicao || dados.Revisao != 0 || !dados.Pagamentos.isEmpty() ||
        (!integrada && !dados.Itens.isEmpty()))
        Recusar(u"Abertura invalida");
    if (dados.ChaveAbertura.trimmed().isEmpty() || dados.ChaveAbertura.size() > 64 || assinatura.size() != 64)
        throw EArgumentException(QStringLiteral("Identificacao do comando invalida"));

    return Executar([&] {
        if (auto achada = LocalizarAbertura(dados, assinatura)) return *achada;
        if (FValidarNovaVenda) FValidarNovaVenda();
        ExigirSemTransacao();
        try {
            TUnidadeTrabalho u(*FConexao, FComandos.get());
            ExigirPreVendaLivre(u, dados.Vinculos.PreVenda);
            u.Executar(QStringLiteral("insert into TB_PDV_VENDA (ID, CHAVE_COMANDO, TERMINAL, ID_OPERADOR, ESTADO, "
                                      "CRIADA_EM, DADOS_HISTORICOS, TOTAL) values (:ID, :K, :T, :O, 'EDICAO', :C, :J, "
                                      ":TOTAL)"),
                       {{"ID", dados.ID},
                        {"K", dados.ChaveAbertura},
                        {"T", dados.Terminal},
                        {"O", dados.Operador},
                        {"C", dados.CriadaEm},
                        {"J", VendaParaJSON(dados)},
                        {"TOTAL", venda.Total()}});
            if (FProjecao) FProjecao->Salvar(u, dados);
            u.Executar(QStringLiteral("insert into TB_PDV_COMANDO (CHAVE, ID_VENDA, ASSINATURA, REVISAO) "
                                      "values (:K, :V, :A, 0)"),
                       {{"K", dados.ChaveAbertura}, {"V", dados.ID}, {"A", assinatura}});
            u.Confirmar();
            return dados;
        } catch (const EBancoDados& e) {
            // A concurrent opening with the same key won the race: its sale is ours.
            if (!e.ViolacaoChaveUnica()) throw;
            if (auto achada = LocalizarAbertura(dados, assinatura)) return *achada;
            throw;
        }
    });
}

TDadosVenda TArmazenamentoVendaFireDAC::Criar(const TDadosVenda& dados) {
    return CriarComAssinatura(dados, TPedidoAberturaVenda::DaVenda(dados).Assinatura(), false);
}

TDadosVenda TArmazenamentoVendaFireDAC::CriarIntegrada(const TDadosVenda& dados, const QString& assinatura) {
    if (dados.Vinculos.Integracao.isEmpty() || dados.Itens.isEmpty() || assinatura.size() != 64)
        Recusar(u"Abertura integrada incompleta");
    return CriarComAssinatura(dados, assinatura, true);
}

TDadosVenda TArmazenamentoVendaFireDAC::ReabrirAntesEnvio(const TPedidoReaberturaVenda& pedido) {
    if (pedido.Operador <= 0 || pedido.Motivo.trimmed().size() < 3 || pedido.Motivo.size() > 300)
        Recusar(u"Informe responsavel e motivo da reabertura");
    return AplicarComando(pedido.IDVenda, pedido.Chave, pedido, pedido.Assinatura(), [pedido](TVenda& v) {
        v.ReabrirAntesEnvio(pedido.EditarItens);
        if (pedido.EncerrarREST) v.EncerrarREST(pedido.Operador, pedido.Motivo, QDateTime::currentDateTime());
    });
}

TDadosVenda TArmazenamentoVendaFireDAC::Alterar(const QString& id, const QString& chaveComando,
                                                const QString& assinatura, const TAlteracaoVenda& acao) {
    return AplicarComando(id, chaveComando, TPedidoReaberturaVenda{}, assinatura, acao);
}

TDadosVenda TArmazenamentoVendaFireDAC::AplicarComando(const QString& id, const QString& chave,
                                                       const TPedidoReaberturaVenda& pedido, const QString& assinatura,
                                                       const TAlteracaoVenda& acao) {
    if (chave.trimmed().isEmpty() || chave.size() > 64 || assinatura.size() != 64 || !acao)
        throw EArgumentException(QStringLiteral("Identificacao do comando invalida"));
    ExigirSemTransacao();
    return Executar([&] {
        TUnidadeTrabalho u(*FConexao, FComandos.get());
        if (u.Executar(QStringLiteral("update TB_PDV_VENDA set REVISAO = REVISAO where ID = :ID"), {{"ID", id}}) == 0)
            Recusar(u"Venda nao encontrada");
        const TDadosVenda atual = CarregarVendaConferida(u, id);
        const bool pedidoNaoFiscal = !atual.IDCancelamentoNaoFiscal.isEmpty();
        TDadosVenda fotografia;
        if (pedidoNaoFiscal) fotografia = ConferirFotografiaNaoFiscal(u, atual);

        if (const auto c = u.Registro(
                QStringLiteral("select ID_VENDA, ASSINATURA from TB_PDV_COMANDO where CHAVE = :K"), {{"K", chave}})) {
            if (c->Texto("ID_VENDA") != id || c->Texto("ASSINATURA") != assinatura)
                Conflito(u"Chave de comando reutilizada com outro conteudo");
            u.Confirmar();
            return atual;
        }

        TVenda venda(atual);
        acao(venda);
        const TDadosVenda& novo = venda.Dados();
        const bool concluida = atual.Estado == TEstadoVenda::evConcluida;
        const bool cancelando = novo.Estado == TEstadoVenda::evCancelada && atual.Estado != TEstadoVenda::evCancelada;

        if (pedidoNaoFiscal) ConferirPagamentosCancelamento(atual, novo, fotografia);
        if (!atual.IDCancelamentoFiscal.isEmpty() && novo.IDCancelamentoFiscal != atual.IDCancelamentoFiscal)
            Conflito(u"Vinculo de cancelamento fiscal e imutavel");
        if (pedidoNaoFiscal && novo.IDCancelamentoNaoFiscal != atual.IDCancelamentoNaoFiscal)
            Conflito(u"Vinculo de cancelamento nao fiscal e imutavel");
        if (!pedidoNaoFiscal && !novo.IDCancelamentoNaoFiscal.isEmpty()) RegistrarPedidoNaoFiscal(u, atual, novo);

        if (concluida && novo.Estado == TEstadoVenda::evCancelada) {
            if (!FProjecao) Conflito(u"Conclusao do cancelamento exige projecao comercial e estoque");
            if (pedidoNaoFiscal) {
                ConferirPagamentosCancelamento(fotografia, novo, fotografia);
                const auto req =
                    u.Registro(QStringLiteral("select OPERADOR, MOTIVO from TB_PDV_CANCEL_NFISCAL where ID = :ID "
                                              "and CONCLUIDA_EM is null with lock"),
                               {{"ID", atual.IDCancelamentoNaoFiscal}});
                if (!req || req->Inteiro("OPERADOR") != novo.OperadorCancelamento ||
                    req->Texto("MOTIVO") != novo.MotivoCancelamento)
                    Conflito(u"Conclusao diverge do responsavel ou motivo do pedido nao fiscal");
                RegistrarMovimentoNaoFiscal(u, fotografia, atual.IDCancelamentoNaoFiscal);
            }
        }
        if (!novo.IDCancelamentoFiscal.isEmpty()) {
            if (!FCancelamento) Conflito(u"Coordenacao fiscal do estorno nao configurada");
            FCancelamento->Validar(u, atual, novo);
        }
        if (concluida && (Aberta(novo.Estado) || pedido.EncerrarREST)) {
            if (pedido.IDVenda != id) Conflito(u"Reabertura exige coordenacao fiscal explicita");
            RegistrarReabertura(u, pedido, atual);
        }
        const bool concluindo = !concluida && novo.Estado == TEstadoVenda::evConcluida;
        if (concluindo && novo.Finalidade == TFinalidadeVenda::fvNaoFiscal) {
            if (!FProjecao) Conflito(u"Conclusao nao fiscal exige projecao comercial transacional");
            if (u.Registro(QStringLiteral("select first 1 ID from TB_PDV_FISCAL_PENDENCIA where ID_VENDA = :V"),
                           {{"V", id}}))
                Conflito(u"Venda possui pendencia fiscal anterior e nao pode ser concluida como nao fiscal");
        }

        GravarVenda(u, venda, atual.Revisao);

        if (concluida && novo.Estado == TEstadoVenda::evCancelada && pedidoNaoFiscal) {
            if (u.Executar(QStringLiteral("update TB_CUPOM C set C.ENVIADO = 'N', C.SINCRONIZADO = 'N' where exists ("
                                          "select 1 from TB_PDV_VENDA V where V.ID = :V and V.LEGADO_ECF = C.ECF "
                                          "and V.LEGADO_EMISSAO = C.DT_EMISSAO)"),
                           {{"V", id}}) != 1)
                Conflito(u"Cupom cancelado nao encontrado para sincronizacao");
            if (u.Executar(
                    QStringLiteral("update TB_PDV_CANCEL_NFISCAL set CONCLUIDA_EM = CURRENT_TIMESTAMP where ID = :ID "
                                   "and CONCLUIDA_EM is null"),
                    {{"ID", atual.IDCancelamentoNaoFiscal}}) != 1)
                Conflito(u"Pedido nao fiscal nao foi concluido");
        }
        if (cancelando) LiberarOrigensCancelamento(u, CarregarVendaConferida(u, id));
        if (concluindo) {
            if (novo.Finalidade == TFinalidadeVenda::fvNFCe) {
                const int64_t rearmadas = u.Executar(
                    QStringLiteral("update TB_PDV_FISCAL_PENDENCIA set ESTADO = 'PENDENTE', PROXIMA_EXECUCAO = "
                                   "CURRENT_TIMESTAMP, ULTIMO_ERRO = null, RESERVADA_POR = null, RESERVADA_ATE = null, "
                                   "VERSAO_RESERVA = VERSAO_RESERVA + 1 where ID_VENDA = :V and ESTADO = 'SUSPENSA'"),
                    {{"V", id}});
                if (rearmadas == 0)
                    u.Executar(QStringLiteral("insert into TB_PDV_FISCAL_PENDENCIA (ID, ID_VENDA) values (:ID, :V)"),
                               {{"ID", NovoIdentificador()}, {"V", id}});
                if (novo.EmissaoRetaguarda)
                    u.Executar(
                        QStringLiteral("update TB_PDV_FISCAL_PENDENCIA set ESTADO = 'SUSPENSA', ULTIMO_ERRO = "
                                       "'Emissao fiscal delegada a retaguarda. Vincule a nota emitida a esta venda.' "
                                       "where ID_VENDA = :V"),
                        {{"V", id}});
            }
            RegistrarOrigensConclusao(u, CarregarVendaConferida(u, id));
        }

        u.Executar(
            QStringLiteral("insert into TB_PDV_COMANDO (CHAVE, ID_VENDA, ASSINATURA, REVISAO) values (:K, :V, :A, :R)"),
            {{"K", chave}, {"V", id}, {"A", assinatura}, {"R", atual.Revisao + 1}});
        TDadosVenda resultado = CarregarVendaConferida(u, id);
        u.Confirmar();
        return resultado;
    });
}

void TArmazenamentoVendaFireDAC::GravarVenda(TUnidadeTrabalho& u, const TVenda& venda, int revisaoEsperada) {
    TDadosVenda dados = venda.Dados();
    dados.Revisao = revisaoEsperada + 1;
    const bool pedidoNaoFiscal = !dados.IDCancelamentoNaoFiscal.isEmpty();
    const bool cancelada = dados.Estado == TEstadoVenda::evCancelada;

    // The conclusion of a non-fiscal cancellation projects the sale as it was
    // concluded, marked cancelled.
    std::optional<TDadosVenda> projetar;
    if (cancelada && pedidoNaoFiscal) {
        TDadosVenda foto = ConferirFotografiaNaoFiscal(u, CarregarVendaConferida(u, dados.ID));
        foto.Estado = TEstadoVenda::evCancelada;
        foto.IDCancelamentoNaoFiscal = dados.IDCancelamentoNaoFiscal;
        foto.OperadorCancelamento = dados.OperadorCancelamento;
        foto.MotivoCancelamento = dados.MotivoCancelamento;
        foto.CanceladaEm = dados.CanceladaEm;
        projetar = foto;
    } else if (!(dados.Estado == TEstadoVenda::evConcluida && pedidoNaoFiscal)) {
        projetar = dados;
    }
    if (!cancelada) ExigirPreVendaLivre(u, dados.Vinculos.PreVenda);

    const bool preservarTroco = pedidoNaoFiscal && (dados.Estado == TEstadoVenda::evConcluida || cancelada);
    const TVenda gravada(dados);
    const int64_t n = u.Executar(
        QStringLiteral("update TB_PDV_VENDA set REVISAO = :NOVA, ESTADO = :ESTADO, TOTAL = :TOTAL, "
                       "TROCO = iif(:PRESERVAR = 1, TROCO, cast(:TROCO as numeric(18,2))), DADOS_HISTORICOS = :J, "
                       "CONCLUIDA_EM = coalesce(CONCLUIDA_EM, iif(cast(:ESTADO as varchar(10)) = 'CONCLUIDA', "
                       "CURRENT_TIMESTAMP, null)) "
                       "where ID = :ID and REVISAO = :ESPERADA"),
        {{"NOVA", dados.Revisao},
         {"ESTADO", NomeEstadoVenda(dados.Estado)},
         {"TOTAL", gravada.Total()},
         {"PRESERVAR", preservarTroco ? 1 : 0},
         {"TROCO", gravada.Troco()},
         {"J", VendaParaJSON(dados)},
         {"ID", dados.ID},
         {"ESPERADA", revisaoEsperada}});
    if (n != 1) Conflito(u"Venda alterada por outra operacao");

    SalvarPagamentos(u, dados);
    if (projetar && FProjecao) FProjecao->Salvar(u, *projetar);
}

void TArmazenamentoVendaFireDAC::SalvarPagamentos(TUnidadeTrabalho& u, const TDadosVenda& dados) {
    if (dados.Pagamentos.isEmpty()) return;
    QHash<QString, TRegistro> daVenda;
    for (const TRegistro& r : u.Linhas(QStringLiteral("select ID, CHAVE_COMANDO, ID_FINALIZADORA, ESTADO, VALOR, "
                                                      "IDENTIFICACAO_EXTERNA, DADOS_RECUPERACAO, INTERMEDIADOR_JSON "
                                                      "from TB_PDV_PAGAMENTO where ID_VENDA = :V"),
                                       {{"V", dados.ID}}))
        daVenda.insert(r.Texto("ID"), r);

    for (const TPagamentoVenda& p : dados.Pagamentos) {
        const QString intermediador = IntermediadorParaJSON(p.Intermediador);
        const QString estado = NomeEstadoPagamento(p.Estado);
        const auto it = daVenda.constFind(p.ID);
        if (it != daVenda.constEnd()) {
            if (it->Texto("INTERMEDIADOR_JSON") != intermediador)
                Conflito(u"Identidade do intermediador do pagamento nao pode ser alterada");
            if (it->Texto("CHAVE_COMANDO") == p.ChaveComando && it->Inteiro("ID_FINALIZADORA") == p.IDFinalizadora &&
                it->Texto("ESTADO") == estado && it->Moeda("VALOR") == p.Valor &&
                it->Texto("IDENTIFICACAO_EXTERNA") == p.IdentificacaoExterna &&
                it->Texto("DADOS_RECUPERACAO") == p.DadosRecuperacao)
                continue;
        } else if (u.Registro(QStringLiteral("select ID_VENDA from TB_PDV_PAGAMENTO where ID = :ID"), {{"ID", p.ID}})) {
            Conflito(u"Pagamento pertence a outra venda");
        }
        u.Executar(
            QStringLiteral("update or insert into TB_PDV_PAGAMENTO (ID, ID_VENDA, CHAVE_COMANDO, ID_FINALIZADORA, "
                           "ESTADO, VALOR, IDENTIFICACAO_EXTERNA, DADOS_RECUPERACAO, INTERMEDIADOR_JSON) values "
                           "(:ID, :V, :K, :F, :ESTADO, :VALOR, :EXTERNO, :RECUPERACAO, :INTERMEDIADOR) matching (ID)"),
            {{"ID", p.ID},
             {"V", dados.ID},
             {"K", p.ChaveComando},
             {"F", p.IDFinalizadora},
             {"ESTADO", estado},
             {"VALOR", p.Valor},
             {"EXTERNO", p.IdentificacaoExterna},
             {"RECUPERACAO", p.DadosRecuperacao},
             {"INTERMEDIADOR", NuloSeVazio(intermediador)}});
    }
}

QString TArmazenamentoVendaFireDAC::CancelarVendaDaVirada(int terminal, const QDateTime& dataAtual,
                                                          const QDateTime& dataMovimento) {
    const QDateTime zero(QDate(1899, 12, 30), QTime(0, 0));
    if (!dataMovimento.isValid() || dataMovimento <= zero || !dataAtual.isValid() ||
        dataMovimento.date() >= dataAtual.date())
        return {};
    ExigirSemTransacao();
    return Executar([&]() -> QString {
        TUnidadeTrabalho u(*FConexao, FComandos.get());
        if (!u.Registro(QStringLiteral("select ECF_ID from TB_ECF where ECF_ID = :T with lock"), {{"T", terminal}}))
            Conflito(u"Terminal nao encontrado para recuperar a venda da virada");
        const auto mov = u.Registro(QStringLiteral("select DATA_ATUAL from TB_ECF_MOVIMENTO where ID_MOVIMENTO = :T "
                                                   "and DIA_ABERTO = 'S' with lock"),
                                    {{"T", terminal}});
        if (!mov || mov->Data("DATA_ATUAL") != dataMovimento.date())
            Conflito(u"O movimento mudou durante a recuperacao da venda");
        const auto pendentes =
            u.Linhas(QStringLiteral("select first 2 ID, LEGADO_ECF, LEGADO_EMISSAO from TB_PDV_VENDA "
                                    "where TERMINAL = :T and ESTADO in ('EDICAO', 'PAGAMENTO') "
                                    "order by CRIADA_EM, ID with lock"),
                     {{"T", terminal}});
        if (pendentes.isEmpty()) {
            u.Confirmar();
            return {};
        }
        const TRegistro& linha = pendentes.first();
        const TDadosVenda venda = CarregarVendaConferida(u, linha.Texto("ID"));
        if (linha.Nulo("LEGADO_ECF") || linha.Inteiro("LEGADO_ECF") != terminal || linha.Nulo("LEGADO_EMISSAO") ||
            linha.DataHora("LEGADO_EMISSAO").date() != dataMovimento.date() ||
            venda.CriadaEm.date() != dataMovimento.date())
            Conflito(u"A venda pendente nao pertence inequivocamente ao movimento anterior");
        if (pendentes.size() > 1) Conflito(u"Mais de uma venda pendente no terminal");

        const auto cupom =
            u.Registro(QStringLiteral("select DT_MOVIMENTO, VL_PAGO, DFE_NUMERO, DFE_CHAVE, DFE_PROTOCOLO, "
                                      "DFE_XML from TB_CUPOM where ECF = :E and DT_EMISSAO = :D "
                                      "and SITUACAO in ('A', 'C') and CANCELADO <> 'S' with lock"),
                       {{"E", terminal}, {"D", linha.DataHora("LEGADO_EMISSAO")}});
        if (!cupom || cupom->Data("DT_MOVIMENTO") != dataMovimento.date())
            Conflito(u"O cupom vinculado nao pertence ao movimento anterior");
        if (!cupom->Moeda("VL_PAGO").IsZero()) Conflito(u"Reconciliar o valor pago no cupom antes de cancelar a venda");
        if (cupom->Inteiro("DFE_NUMERO") >= 1 || !cupom->Texto("DFE_CHAVE").trimmed().isEmpty() ||
            !cupom->Texto("DFE_PROTOCOLO").trimmed().isEmpty() || !cupom->Nulo("DFE_XML"))
            Conflito(u"Existe documento fiscal vinculado a venda pendente");
        if (u.Registro(
                QStringLiteral("select first 1 D.ID from TB_PDV_FISCAL_DOCUMENTO D join TB_PDV_FISCAL_PENDENCIA P "
                               "on P.ID = D.ID_PENDENCIA where P.ID_VENDA = :V"),
                {{"V", venda.ID}}))
            Conflito(u"Existe documento fiscal vinculado a venda pendente");
        for (const auto& p : venda.Pagamentos)
            if (p.Estado != TEstadoPagamento::epCriado && p.Estado != TEstadoPagamento::epRecusado &&
                p.Estado != TEstadoPagamento::epCancelado)
                Conflito(u"Reconciliar e desfazer pagamentos antes de cancelar a venda");
        if (!FProjecao) Conflito(u"Cancelamento da virada exige projecao comercial");

        TVenda cancelada(venda);
        cancelada.Cancelar(venda.Operador,
                           QStringLiteral("Cancelamento automatico pelo sistema na virada do movimento de ") +
                               dataMovimento.toString(QStringLiteral("dd/MM/yyyy")),
                           QDateTime::currentDateTime());
        GravarVenda(u, cancelada, venda.Revisao);
        LiberarOrigensCancelamento(u, CarregarVendaConferida(u, venda.ID));
        u.Confirmar();
        return venda.ID;
    });
}

} // namespace Kestro::PDV::Vendas
